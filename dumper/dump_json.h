// gvdump's JSON Lines: one object per record, in the text dump's order, and
// the reader of the same, a second front end beside dump_reader that gives
// the loader the same records the text gives it (docs/dump.md).
//
// A record: {"kind":"item","number":1,"name":"Rusted Sword","block":87,
//   "file":"QFHUPDAT.DAT","fields":[{"name":"PRICE","width":4,"value":15},...]}
// Strings that come from a file's bytes (names, text values) are in the
// text dump's form without its quotes: printable ASCII, "·" for a line
// break, \xHH for any other byte, \" and \\.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dumper/dump_reader.h"
#include "fields/field_forms.h"
#include "fields/names.h"

namespace dumper {

// The record's object on one line, with its newline, appended to out. With
// names, a reference field tells what it refers to ("refers_to").
void append_record_json(std::string& out, updfile::BlockView block, int kind, int32_t n, std::string_view file,
                        const fields::NameIndex* names);

// The longest line the JSON reader takes: a record of a whole block, every
// byte escaped, with a player layout's 250 fields and their references.
constexpr size_t kLongestJsonLine = 256 * 1024;

// One line of JSON Lines as a record and its fields; false and the error
// when it is not one. line_number goes into the record and its fields.
bool read_json_record(std::string_view line, int line_number, TextRecord& record, std::vector<TextField>& fields,
                      std::string& error);

// Every line of a JSON Lines text (blank lines skipped), handed on as the
// text reader hands on its parts: a line's record, then its fields, or the
// line's error (a line with an error gives nothing else).
void read_json_dump(TextLines& text, const DumpParts& to);

}  // namespace dumper
