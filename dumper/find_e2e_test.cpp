// Where-used and the search against an independent reading of gvdump's text:
// for every record of the sample world, what refers to it is the records
// whose dump names it after "->"; what a query finds is the records whose
// dump lines say so. Both through gvdump (--refs-to, --where) and through the
// field rules the editor calls (fields/references, fields/search), and what
// gvdump writes loads back unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>

#include "fields/layout.h"
#include "fields/names.h"
#include "fields/search.h"
#include "fields/where_used.h"
#include "testing/harness.h"
#include "testing/programs.h"
#include "updfile/block_store.h"

namespace {

namespace fs = std::filesystem;
using gvtest::run_built;

// A record of the dump as the text says it.
struct DumpField {
  // The value keeps its quotes, since later steps tell text from numbers by its first character.
  // The note is what follows the arrow, and stays empty where there is none.
  std::string name, value, note;
};
struct DumpRecord {
  std::string kind;  // the header's word
  int number = 0;
  int block = 0;
  std::vector<DumpField> fields;
};
// A record by kind word, number and block: what the programs and the field
// rules must name alike.
using Named = std::tuple<std::string, int, int>;

// Sorts lines by their first character: blank lines and comments are skipped, a line that starts
// without a space opens a record, and an indented line is a field of the record opened last. A
// header must therefore come before the first field line. The kind is read as one word and the
// number follows it.
std::vector<DumpRecord> read_records(const std::string& dump) {
  std::vector<DumpRecord> out;
  std::stringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != ' ') {
      DumpRecord r;
      std::stringstream head(line);
      head >> r.kind >> r.number;
      // Searches from the end because a record's name could contain the same words; 10 is the
      // length of the phrase with its spaces.
      r.block = std::stoi(line.substr(line.rfind(" at block ") + 10));
      out.push_back(r);
      continue;
    }
    // "  NAME = VALUE  -> NOTE" (the sample's names are all plain)
    const size_t eq = line.find(" = ");
    // Cuts at the first " = ", dropping the two-space indent: "  PRICE = 15" gives PRICE and 15.
    DumpField f{line.substr(2, eq - 2), line.substr(eq + 3), ""};
    // Quoted text could hold an arrow of its own, so only unquoted values are split. "3  -> spell
    // 3 "Mend Flesh"" leaves the value 3 and puts the rest after the arrow in the note.
    if (f.value[0] != '"') {
      if (const size_t arrow = f.value.find("  -> "); arrow != std::string::npos) {
        f.note = f.value.substr(arrow + 5);
        f.value.resize(arrow);
      }
    }
    out.back().fields.push_back(f);
  }
  return out;
}

// Reduces records to a set, so comparisons ignore order and repeats. The block is part of the key,
// which keeps two records of the same kind and number apart.
std::set<Named> named(const std::vector<DumpRecord>& records) {
  std::set<Named> out;
  for (const DumpRecord& r : records) out.insert({r.kind, r.number, r.block});
  return out;
}

// A quoted dump value's characters as the editor shows them: escapes undone,
// "·" the line break's character (250), lower case.
std::string shown_lower(const std::string& value) {
  std::string out;
  // The last quote ends the text, so anything written after it, such as a tail of leftover bytes,
  // is not searched.
  const size_t end = value.rfind('"');
  for (size_t i = 1; i < end; ++i) {
    // This test must precede the general backslash case, which would take the x as a plain
    // character. The four characters \x41 become one byte: i moves on by 3 here and by 1 in the
    // loop.
    if (value[i] == '\\' && value[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(value.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else if (value[i] == '\\') {
      // Another escape stands for the character after the backslash, so \" gives a quote.
      out += value[++i];
    } else if (value.compare(i, 2, "\xC2\xB7") == 0) {
      out += '\xFA';
      // The dot takes two bytes in the dump but is one character in the editor; the second byte is
      // stepped over here.
      ++i;
    } else {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(value[i])));
    }
  }
  return out;
}

// What the query finds, read off the dump's lines.
bool dump_matches(const DumpRecord& r, const std::string& kind, const std::string& text, const std::string& field,
                  char op, int number) {
  if (!kind.empty() && r.kind != kind) return false;
  for (const DumpField& f : r.fields) {
    // A text query looks in each quoted field and ignores the field name. With an empty text the
    // query is a comparison, and the name must match exactly.
    if (!text.empty()) {
      if (f.value[0] == '"' && shown_lower(f.value).find(text) != std::string::npos) return true;
    } else if (f.name == field && f.value[0] != '"' && f.value[0] != '(') {
      // Values that start with a quote or a parenthesis were left out above, since stoi would
      // throw on something like "(unusable)". A field that fails the comparison does not end the
      // search; a later one may still pass.
      const int v = std::stoi(f.value);
      if ((op == '=' && v == number) || (op == '>' && v > number) || (op == '<' && v < number)) return true;
    }
  }
  return false;
}

// One query next to its meaning, spelled out by hand so that the expected result does not depend
// on the parser under test. An op of 0 goes with a text query.
struct QueryCase {
  const char* query;
  const char* kind;  // the filter's: the dump's kind word, or "" for all
  const char* text;  // lower case; "" for a comparison
  const char* field;
  char op;
  int number;
};

// gtest finds this by overload and prints the query in failure messages instead of the struct's
// bytes.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.query; }

// The rows cover case, surrounding blanks, plural kind prefixes, negative numbers and hexadecimal:
// $64 is 6 * 16 + 4 = 100. In "note: beware" the word before the colon is no kind, so the whole
// line is the text to find.
const QueryCase kQueries[] = {
    {"herb", "", "herb", "", 0, 0},
    {"HERB", "", "herb", "", 0, 0},
    {"  Wolf  ", "", "wolf", "", 0, 0},
    {"items: the", "item", "the", "", 0, 0},
    {"players: an", "player", "an", "", 0, 0},
    {"texts: buried there", "text", "buried there", "", 0, 0},
    {"note: beware", "", "note: beware", "", 0, 0},
    {"xyzzy", "", "xyzzy", "", 0, 0},
    {"items: PRICE > 40", "item", "", "PRICE", '>', 40},
    {"price=4", "", "", "PRICE", '=', 4},
    {"LEVEL < 2", "", "", "LEVEL", '<', 2},
    {"spells: MANA COST > 4", "spell", "", "MANA COST", '>', 4},
    {"NUMBER = 3", "", "", "NUMBER", '=', 3},
    {"GOLD > $64", "", "", "GOLD", '>', 100},
    {"cast spell # = 3", "", "", "CAST SPELL #", '=', 3},
    {"monsters: LEVEL > -1", "monster", "", "LEVEL", '>', -1},
};

class FindTest : public ::testing::Test {
 protected:
  // Runs gvdump once for a whole suite rather than once per test. Queries inherits this and is a
  // suite of its own, so it makes and frees its own dump.
  static void SetUpTestSuite() {
    const gvtest::Ran r = run_built(gvtest::sample_world(), "gvdump");
    ASSERT_EQ(r.code, 0) << r.err;
    dump_ = new std::string(r.out);
  }
  static void TearDownTestSuite() { delete dump_; }

  // The field rules in the sample world's folder, reading as gvdump does.
  void in_world() {
    // The current folder belongs to the whole process, so the old one is kept for TearDown. A
    // non-empty previous_ also records that the store was opened; tests that never call in_world()
    // leave nothing to undo.
    previous_ = fs::current_path();
    fs::current_path(gvtest::sample_world());
    fields::load_field_layouts();
    fields::load_player_layout();
    updfile::init_store(updfile::StoreAccess::ReadOnly);
  }
  void TearDown() override {
    if (!previous_.empty()) {
      updfile::close_store();
      fs::current_path(previous_);
    }
  }

  // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value; after a
  // failure the output is still parsed.
  static std::set<Named> dumped(const std::vector<std::string>& args) {
    const gvtest::Ran r = run_built(gvtest::sample_world(), "gvdump", "", args);
    EXPECT_EQ(r.code, 0) << r.err;
    return named(read_records(r.out));
  }

  static std::string* dump_;
  fs::path previous_;
};

std::string* FindTest::dump_ = nullptr;

// Relative names, so they reach the sample world only after in_world() has changed the folder.
const fields::WorldFiles kWorld{"QFHUPDAT.DAT", "QFHUSERS.DAT"};

TEST_F(FindTest, WhatRefersToEachRecordIsWhatTheDumpNamesAfterItsArrows) {
  const std::vector<DumpRecord> records = read_records(*dump_);
  ASSERT_GT(records.size(), 100u);
  in_world();
  const fields::ReferenceIndex index = fields::index_references(kWorld);
  int referred = 0;
  for (const DumpRecord& target : records) {
    // The number is followed by a space and the opening quote, so "spell 3" does not match a note
    // on spell 30. Notes on missing targets begin with "no", and code labels read "item type 1",
    // so neither counts as a reference to a record.
    const std::string says = target.kind + " " + std::to_string(target.number) + " \"";
    std::set<Named> expected;
    for (const DumpRecord& r : records)
      for (const DumpField& f : r.fields)
        if (f.note.rfind(says, 0) == 0) expected.insert({r.kind, r.number, r.block});
    referred += !expected.empty();

    const int kind = fields::kind_of_word(target.kind);
    std::set<Named> indexed;
    for (const fields::Referrer& r : fields::referrers(index, kind, target.number)) {
      indexed.insert({std::string(fields::kind_word(r.header.kind)), r.header.number, r.block});
      EXPECT_FALSE(r.fields.empty());
    }
    EXPECT_EQ(indexed, expected) << says;
    // Starts gvdump once for each record of the sample, so this test's time grows with the sample
    // world.
    EXPECT_EQ(dumped({"--refs-to", target.kind, std::to_string(target.number)}), expected) << says;
  }
  EXPECT_GT(referred, 30);  // the sample world refers to many of its records
}

TEST_F(FindTest, ARecordAsKindAndNumberIsFoundByEachKindsNumberField) {
  const std::vector<DumpRecord> records = read_records(*dump_);
  in_world();
  for (const DumpRecord& target : records) {
    // Uses the dump's singular kind word, such as "item: NUMBER = 1", where the query table uses
    // plurals.
    const std::string query = target.kind + ": NUMBER = " + std::to_string(target.number);
    std::set<Named> expected;
    for (const DumpRecord& r : records)
      if (dump_matches(r, target.kind, "", "NUMBER", '=', target.number)) expected.insert({r.kind, r.number, r.block});
    // Checks the expectation itself: the number in a record's header must agree with its NUMBER
    // field, or the record would be missing from its own query.
    EXPECT_TRUE(expected.count({target.kind, target.number, target.block})) << query;
    const fields::ParsedQuery q = fields::parse_query(query);
    ASSERT_TRUE(q.query) << query << ": " << q.error;
    std::set<Named> found;
    for (const fields::Hit& h : fields::search_world(*q.query, kWorld))
      found.insert({std::string(fields::kind_word(h.header.kind)), h.header.number, h.block});
    EXPECT_EQ(found, expected) << query;
  }
}

class Queries : public FindTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(Queries, FindWhatTheDumpsLinesSay) {
  const QueryCase& c = GetParam();
  std::set<Named> expected;
  for (const DumpRecord& r : read_records(*dump_))
    if (dump_matches(r, c.kind, c.text, c.field, c.op, c.number)) expected.insert({r.kind, r.number, r.block});
  // Checks the program first, then the field rules in this process, against the one expectation
  // read from the dump.
  EXPECT_EQ(dumped({"--where", c.query}), expected);
  in_world();
  const fields::ParsedQuery q = fields::parse_query(c.query);
  ASSERT_TRUE(q.query) << q.error;
  std::set<Named> found;
  for (const fields::Hit& h : fields::search_world(*q.query, kWorld)) {
    found.insert({std::string(fields::kind_word(h.header.kind)), h.header.number, h.block});
    // A hit has to say which fields matched, as well as which record.
    EXPECT_FALSE(h.fields.empty());
  }
  EXPECT_EQ(found, expected);
}

// gtest allows only letters, digits and underscores in a case name, while the queries hold blanks
// and signs, so the name is made by case_name.
INSTANTIATE_TEST_SUITE_P(Sample, Queries, ::testing::ValuesIn(kQueries),
                         [](const auto& param_info) { return gvtest::case_name(param_info.param.query); });

TEST_F(FindTest, SomeQueriesAreSearchesAtAll) {
  in_world();
  // Guards against every comparison passing on empty sets: at least three records must match this
  // text.
  EXPECT_GT(dumped({"--where", "herb"}).size(), 2u);
  const struct {
    const char* line;
    const char* says;
  } bad[] = {
      {"", "Type a text to find"},
      {"items:", "Type a text to find"},
      {"PRICEY > 3", "No field named PRICEY"},
      {"spells: PRICE > 3", "No field named PRICE in spell records"},
      {"PRICE > many", "\"many\" is not a number"},
      {"PRICE =", "PRICE = needs a number"},
      {"PRICE > 99999999999", "is not a number"},
      {"NAME = 3", "NAME holds text"},
  };
  // Each bad line must give the same message from the parser and from gvdump, which exits with 64.
  // The layouts have to be loaded first, because PRICE is a known field but not one of spells, and
  // NAME is known to hold text. 99999999999 is all digits but does not fit 32 bits.
  for (const auto& b : bad) {
    const fields::ParsedQuery q = fields::parse_query(b.line);
    EXPECT_FALSE(q.query) << b.line;
    EXPECT_NE(q.error.find(b.says), std::string::npos) << b.line << ": " << q.error;
    const gvtest::Ran r = run_built(gvtest::sample_world(), "gvdump", "", {"--where", b.line});
    EXPECT_EQ(r.code, 64) << b.line;
    EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
  }
}

// What gvdump chooses loads back as it is: search, edit, load is one pipeline.
TEST_F(FindTest, WhatWhereAndRefsToWriteLoadsBackChangingNothing) {
  gvtest::ScratchDir dir;
  const fs::path world = dir.path() / "world";
  gvtest::copy_sample_world(world);
  const std::string before = gvtest::read_file((world / "QFHUPDAT.DAT").string());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--where", "herb"},
                                                                                    {"--where", "items: PRICE > 40"},
                                                                                    {"--refs-to", "spell", "3"},
                                                                                    {"--refs-to", "item", "20"}}) {
    const gvtest::Ran chosen = run_built(world, "gvdump", "", args);
    ASSERT_EQ(chosen.code, 0) << chosen.err;
    // A choice that wrote no record would also change nothing when loaded, so at least one record
    // header is required.
    ASSERT_NE(chosen.out.find(" at block "), std::string::npos) << args[1];
    const gvtest::Ran loaded = run_built(world, "gvload", chosen.out);
    EXPECT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_EQ(loaded.out, "Nothing to change: the world holds what the text says.\n") << args[1];
  }
  // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
  EXPECT_TRUE(gvtest::read_file((world / "QFHUPDAT.DAT").string()) == before);
}

}  // namespace
