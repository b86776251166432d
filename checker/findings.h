// What gvcheck reports: one finding per problem, each on a line of its own
// in a form grep and editors understand, or as a JSON object; and the counts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace checker {

// The checks, in the order they run and count.
enum class Check { Framing, TypeIndex, NameLists, References, Layouts, GameFiles, Players, Journal };
constexpr int kCheckCount = 8;
const char* check_name(Check c);  // "framing", "type index", ...

// A problem makes the exit code 1; a note is said but is nothing wrong (a
// missing ZKT07.IDX, which the editor builds).
enum class Severity { Problem, Note };

struct Finding {
  Check check = Check::Framing;
  Severity severity = Severity::Problem;
  std::string file;
  int32_t block = 0;                // the record's block; 0: not about a record
  std::string kind;                 // "item", "player"; with block 0 the kind of a layout table
  std::optional<int32_t> number;    // the record's number
  std::optional<std::string> name;  // the record's name, code page 437
  std::string field;                // the field's name from its layout, code page 437
  std::string message;              // what is wrong
};

struct Report {
  std::vector<Finding> findings;
  std::string conversions;  // "gvconv would change 3 items, 1 spell"; empty when none
};

// FILE: block N: KIND NUMBER "NAME": FIELD: message (the parts that are
// there), as UTF-8 with every byte shown as its code page 437 glyph.
std::string text_line(const Finding& f);
// One JSON object, the keys always the same (null where a part is not there).
std::string json_line(const Finding& f);
// "gvcheck: 3 problems (1 type index, 2 references), 1 note; gvconv would ..."
std::string summary_line(const Report& r);
int problem_count(const Report& r);

// Kind names: record types 1-10 and players (11), singular and plural;
// "type 37" for a type no editor knows.
std::string kind_name(int type);
std::string kind_plural(int type);
// "3 items", "1 spell".
std::string count_of(int64_t n, int type);

}  // namespace checker
