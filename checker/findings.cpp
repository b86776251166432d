/*
 * Turns the findings of a report into output: a readable line or a JSON object for each finding,
 * and one summary line with the counts. Findings hold their text in code page 437, and it becomes
 * UTF-8 only here, as a line or object is built. The kind names at the top serve both these lines
 * and the checks that word their own messages, while the names of the checks go into the JSON and
 * the summary.
 */
#include "checker/findings.h"

#include <array>
#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "platform/words.h"

namespace checker {

namespace {

// The singular and plural of a kind. Entry 0 of the table below is a blank filler, so that a
// record type can be used directly as the index.
struct KindName {
  const char* one;
  const char* many;
};

// By record type; 11 is the player file's records.
constexpr std::array<KindName, 12> kKindNames = {{{"", ""},
                                                  {"race", "races"},
                                                  {"class", "classes"},
                                                  {"room", "rooms"},
                                                  {"shop", "shops"},
                                                  {"item", "items"},
                                                  {"spell", "spells"},
                                                  {"monster", "monsters"},
                                                  {"message", "messages"},
                                                  {"text", "texts"},
                                                  {"action", "actions"},
                                                  {"player", "players"}}};

// Guards each lookup by type: 0, negative numbers and anything from 12 up fall back to wording
// with the number, such as "type 37".
bool named_kind(int type) { return type >= 1 && type < static_cast<int>(kKindNames.size()); }

std::string utf8(const std::string& cp437) { return platform::cp437_to_utf8(cp437); }

}  // namespace

const char* check_name(Check c) {
  // There is no default, so a compiler that warns about unhandled enumerators points here when a
  // check is added. kCheckCount has to grow with the enum too, because summary_line indexes an
  // array of that size by check.
  switch (c) {
    case Check::Framing: return "framing";
    case Check::TypeIndex: return "type index";
    case Check::NameLists: return "name lists";
    case Check::References: return "references";
    case Check::Layouts: return "layouts";
    case Check::GameFiles: return "game files";
    case Check::Players: return "players";
    case Check::Journal: return "journal";
  }
  return "";
}

std::string kind_name(int type) {
  return named_kind(type) ? kKindNames[static_cast<size_t>(type)].one : "type " + std::to_string(type);
}

std::string kind_plural(int type) {
  return named_kind(type) ? kKindNames[static_cast<size_t>(type)].many : "records of type " + std::to_string(type);
}

std::string count_of(int64_t n, int type) {
  return platform::plural(n, kind_name(type), kind_plural(type));
}

std::string text_line(const Finding& f) {
  std::string line = f.file;
  if (f.block > 0) {
    line += ": block " + std::to_string(f.block);
    // The number and name are shown only behind a kind. An item 7 named Lamp in block 12 gives:
    // block 12: item 7 "Lamp".
    if (!f.kind.empty()) {
      line += ": " + f.kind;
      if (f.number) line += " " + std::to_string(*f.number);
      if (f.name) line += " \"" + *f.name + "\"";
    }
  } else if (!f.kind.empty()) {
    line += ": " + f.kind + (f.kind == kKindNames[11].one ? " layout" : " table");
  }
  if (!f.field.empty()) line += ": " + f.field;
  line += ": " + f.message;
  // Converted once, as a whole, so every part added above must still be in code page 437;
  // converting a part earlier would garble it.
  return utf8(line);
}

std::string json_line(const Finding& f) {
  using nlohmann::json;
  json j;
  j["check"] = check_name(f.check);
  j["severity"] = f.severity == Severity::Problem ? "problem" : "note";
  j["file"] = utf8(f.file);
  // Absent parts become null so that the keys stay fixed. A name that is present but empty stays
  // an empty string, whereas an empty kind or field becomes null.
  j["block"] = f.block > 0 ? json(f.block) : json(nullptr);
  j["kind"] = f.kind.empty() ? json(nullptr) : json(utf8(f.kind));
  j["number"] = f.number ? json(*f.number) : json(nullptr);
  j["name"] = f.name ? json(utf8(*f.name)) : json(nullptr);
  j["field"] = f.field.empty() ? json(nullptr) : json(utf8(f.field));
  j["message"] = utf8(f.message);
  // dump() throws on text that is not valid UTF-8, which is why the strings taken from the finding
  // pass through utf8 first.
  return j.dump();
}

int problem_count(const Report& r) {
  int n = 0;
  for (const Finding& f : r.findings) n += f.severity == Severity::Problem;
  return n;
}

namespace {

// A check's word for one problem of it, beside check_name for more:
// "1 name list, 2 references".
const char* check_word(Check c) {
  // The default covers framing, type index and journal, which read the same for one problem or
  // several.
  switch (c) {
    case Check::NameLists: return "name list";
    case Check::References: return "reference";
    case Check::Layouts: return "layout";
    case Check::GameFiles: return "game file";
    case Check::Players: return "player";
    default: return check_name(c);
  }
}

}  // namespace

std::string summary_line(const Report& r) {
  std::array<int, kCheckCount> per_check{};
  int notes = 0;
  for (const Finding& f : r.findings) {
    // Notes stay out of the counts per check, so the numbers in the brackets add up to the problem
    // total.
    if (f.severity == Severity::Note) ++notes;
    else ++per_check[static_cast<size_t>(f.check)];
  }
  const int problems = problem_count(r);
  std::string line = "gvcheck: " + std::to_string(problems) + (problems == 1 ? " problem" : " problems");
  if (problems > 0) {
    std::string parts;
    // Goes by check, not by finding, so the parts follow the enum's order. Two name list problems,
    // one reference problem and one note give "3 problems (2 name lists, 1 reference), 1 note".
    for (int c = 0; c < kCheckCount; ++c) {
      const int count = per_check[static_cast<size_t>(c)];
      if (count == 0) continue;
      if (!parts.empty()) parts += ", ";
      parts += platform::plural(count, check_word(static_cast<Check>(c)), check_name(static_cast<Check>(c)));
    }
    line += " (" + parts + ")";
  }
  line += ", " + std::to_string(notes) + (notes == 1 ? " note" : " notes");
  if (!r.conversions.empty()) line += "; " + r.conversions;
  return line;
}

}  // namespace checker
