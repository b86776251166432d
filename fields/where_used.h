// What refers to a record: the number fields whose look-up rule
// (referred_list, the last matching kind) names a list of records, lists
// 1-11, and that hold a number other than 0, which names none. Where-used in
// the editor and gvdump --refs-to ask this; gvdump's notes and gvcheck follow
// the same rule (whether such a number names a record that exists is
// fields/references.h's).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fields/names.h"
#include "platform/dosfile.h"

namespace fields {

// The world's two files as the scans read them, through the block store; an
// empty path: no such file. Players are read from updfile::kFirstPlayerBlock on.
struct WorldFiles {
  std::string update_path;
  std::string player_path;
};

struct Reference {
  int descriptor = 0;  // 1-based, in the record's layout
  int list = 0;        // 1-11: the kind of the record referred to
  int32_t value = 0;   // its number, never 0
};

// The references of the record a block starts (kind 1-11), in layout order:
// the fields the dump writes (a texts record's joined text holds none).
std::vector<Reference> record_references(updfile::BlockView block, int kind);
// The descriptor numbers of the fields that refer to record `number` of
// kind `list`; empty when none does.
std::vector<int> fields_referring_to(updfile::BlockView block, int kind, int list, int32_t number);

// A record that refers to another, and the fields that do.
struct Referrer {
  bool in_player_file = false;
  int32_t block = 0;
  RecordHeader header;
  std::vector<int> fields;  // descriptor numbers, in layout order
};

// Every reference of the world, found by one scan of its files and kept up
// to date block by block, so that asking what refers to a record costs a
// look-up, not a scan.
struct ReferenceIndex {
  struct Record {
    bool in_player_file = false;
    int32_t block = 0;
    RecordHeader header;
    std::vector<Reference> references;
  };
  WorldFiles files;
  std::vector<Record> records;                                   // scan order, then records found later
  std::unordered_map<int64_t, uint32_t> by_block;                // (file, block) -> record
  std::unordered_map<int64_t, std::vector<uint32_t>> by_target;  // (list, number) -> records that refer, once each
  std::optional<platform::FileVersion> update_version, player_version;  // as the scan found the files
};

ReferenceIndex index_references(const WorldFiles& files);
// What refers to record `number` of kind `list`, in file order (the update
// file's records, then the players).
std::vector<Referrer> referrers(const ReferenceIndex& index, int list, int32_t number);
// After block `block` of `path` (one of the index's files) was written: the
// record it starts read anew, and the file's version taken anew.
void reindex_block(ReferenceIndex& index, const std::string& path, int32_t block);
// Nothing has changed the files since the index was made or brought up to
// date (their identity, size and change time, which no program sets back).
bool index_current(const ReferenceIndex& index);

}  // namespace fields
