// The search across the world: a one-line query, read once and matched
// against records, the same for the editor's `/` and gvdump --where.
//
//   [KIND:] TEXT       a text field (names included) holds TEXT, in any case;
//                      texts records' character base undone, their pieces
//                      searched as the one text they make
//   [KIND:] FIELD = N  a number field of that name holds N (also > and <)
//
// KIND is a record kind's word, singular or plural (`items: PRICE > 500`);
// without it every kind is searched, players too.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fields/names.h"
#include "fields/where_used.h"

namespace fields {

enum class QueryTest { Text, Equal, Greater, Less };

struct Query {
  int kind = 0;  // 1-11; 0: every kind
  QueryTest test = QueryTest::Text;
  std::string text;   // QueryTest::Text: what to find, lower case
  std::string field;  // a comparison's field name, upper case, without blanks at its ends
  int32_t number = 0;
};

struct ParsedQuery {
  std::optional<Query> query;
  std::string error;  // why the line is no query, when it is not
};

// Reads a query line. A comparison's field must be a number field of a
// layout of the kinds searched, so the layouts must be loaded.
ParsedQuery parse_query(std::string_view line);

// The record's fields that match (descriptor numbers, kJoinedTextField for
// a texts record's text), in layout order; empty when the record does not.
std::vector<int> matching_fields(const Query& q, updfile::BlockView block, int kind);

// A record that matches, and its matching fields.
struct Hit {
  bool in_player_file = false;
  int32_t block = 0;
  RecordHeader header;
  std::vector<int> fields;
};
// Every record of the world that matches, in file order (the update file's
// records, then the players).
std::vector<Hit> search_world(const Query& q, const WorldFiles& files);

// A field's name as a hit or a reference shows it: the layout's, or TEXT
// for a texts record's joined text.
std::string field_name_of(int kind, int descriptor);

}  // namespace fields
