// Names of the records and labels that reference fields point at, as gvdump
// writes them and the editor shows them with F6. Record names come from the
// update file itself (the first record start of that kind and number, its
// name where the sort utility reads it), label names from the label tables;
// so names are right even where gvsort has not run since the last change.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fields/layout.h"
#include "updfile/framing.h"

namespace fields {

// The word for the records or labels of a list (1-16): "race", "item type".
std::string_view kind_word(int list);
// Record kinds by word, singular or plural ("item", "items", "players"):
// the list number 1-11, or 0.
int kind_of_word(std::string_view word);
// The plural words of the record kinds, in list order, as gvdump --kind
// offers them.
inline constexpr const char* kKindWords =
    "races classes rooms shops items spells monsters messages texts actions players";

struct NamedRecord {
  int32_t block = 0;
  std::string name;
};

// The records of an update file by kind (1-10) and number.
struct NameIndex {
  std::array<std::unordered_map<int16_t, NamedRecord>, updfile::kTypeCount + 1> records;
};

// A record start's number and name where the sort utility reads them, the
// name cut to the 40 characters a list holds (rooms, which it never lists,
// have neither: nothing).
struct RecordKey {
  int16_t number = 0;
  std::string name;
};
std::optional<RecordKey> record_key(updfile::BlockView block, int type);

// The record kind of a block: its type byte in the update file (1-10; 0 when
// it starts no record of a known type), players (11) in the player file.
int record_kind(updfile::BlockView block, bool player_file);

// Kind, number and name of the record a block starts, as gvdump heads it and
// where-used and the search list it: the number and name where the sort
// utility reads them; rooms, which it does not list, show the number at
// offsets 11-12 and their title field.
struct RecordHeader {
  int kind = 0;
  int16_t number = 0;
  std::string name;
};
RecordHeader record_header(updfile::BlockView block, int kind);
// `item 20 "Bundle of Herbs"`: the kind's word, the number, the name quoted.
std::string record_title(const RecordHeader& h);

// Every record start of kinds 1-10 in the file, read through the block
// store in one scan in order (each block read once); the first of each kind
// and number wins.
NameIndex index_names(const std::string& update_path);

// What a reference's value names: the list's kind word, the value, and the
// name of the record or label of that number (null when there is none; a
// record list's 0 is none, nothing at all).
struct Referred {
  std::string_view kind;  // kind_word(list)
  int32_t number = 0;
  const std::string* name = nullptr;  // valid while the index lives
  bool none = false;                  // 0 in a list of records
};
Referred referred(const NameIndex& index, int list, int32_t value);

// The same as text: `spell 3 "Mend Flesh"`, or `none` for 0 in a list of
// records, or `no spell 99` when nothing of that number exists.
std::string reference_note(const NameIndex& index, int list, int32_t value);

}  // namespace fields
