// gvload as a user runs it: gvdump's text back into the world unchanged, an
// edited text, and texts that must be refused with every file left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;
using gvtest::run_built;

std::string slurp(const fs::path& p) { return gvtest::read_file(p.string()); }

void spill(const fs::path& p, std::string_view bytes) { gvtest::write_file(p.string(), bytes); }

// Every file of a folder: its bytes and its modification time to the nanosecond.
struct FileState {
  std::string bytes;
  timespec modified{};
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};
std::map<std::string, FileState> world_state(const fs::path& dir) {
  std::map<std::string, FileState> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename() == "ZKT07.JNL") continue;  // the writers' journal, not the world
    struct stat st {};
    stat(e.path().c_str(), &st);
    out[e.path().filename()] = {slurp(e.path()), st.st_mtim};
  }
  return out;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

class GvloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = dir_.path() / "world";
    gvtest::copy_sample_world(world_);
  }
  std::string dump(const fs::path& where) {
    const gvtest::Ran r = run_built(where, "gvdump");
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }
  gvtest::Ran load(const fs::path& where, const std::string& text, std::vector<std::string> args = {}) {
    spill(dir_.path() / "edit.dump", text);
    args.push_back((dir_.path() / "edit.dump").string());
    return run_built(where, "gvload", "", args);
  }
  // The same through stdin, as in gvdump | gvload.
  gvtest::Ran piped(const fs::path& where, const std::string& text) { return run_built(where, "gvload", text); }

  gvtest::ScratchDir dir_;
  fs::path world_;
};

// Overwrites bytes of the records' blocks past their numbers with random ones,
// and one texts record with a text that fills its block: what a damaged world
// may hold in its fields. Record starts, types and numbers stay.
void damage(const fs::path& file, uint32_t seed, int32_t text_block) {
  std::string bytes = slurp(file);
  std::mt19937 rng(seed);
  for (size_t b = 2; b * 2048 < bytes.size(); ++b) {
    if (static_cast<uint8_t>(bytes[b * 2048 + 5]) != 0x80 || rng() % 3) continue;
    for (int i = 0; i < 40; ++i) bytes[b * 2048 + 13 + rng() % 2035] = static_cast<char>(rng());
  }
  if (text_block)
    for (size_t i = 22; i < 2048; ++i) bytes[static_cast<size_t>(text_block - 1) * 2048 + i] = static_cast<char>(0x41 + rng() % 26);
  spill(file, bytes);
}

TEST_F(GvloadTest, ItsOwnDumpChangesNoByteAndNoFileTime) {
  const auto before = world_state(world_);
  const gvtest::Ran r = piped(world_, dump(world_));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Nothing to change: the world holds what the text says.\n");
  EXPECT_TRUE(world_state(world_) == before);
}

TEST_F(GvloadTest, ADamagedWorldsDumpRestoresEveryFieldOfTheWholeWorld) {
  fs::create_directory(dir_.path() / "damaged");
  for (const auto& e : fs::directory_iterator(world_)) fs::copy(e.path(), dir_.path() / "damaged" / e.path().filename());
  for (uint32_t seed : {1u, 2u, 3u}) {
    damage(dir_.path() / "damaged" / "QFHUPDAT.DAT", seed, 140);
    damage(dir_.path() / "damaged" / "QFHUSERS.DAT", seed, 0);
    const std::string text = dump(dir_.path() / "damaged");
    // Its own dump leaves the damaged world as it is ...
    const auto damaged = world_state(dir_.path() / "damaged");
    EXPECT_EQ(piped(dir_.path() / "damaged", text).code, 0);
    EXPECT_TRUE(world_state(dir_.path() / "damaged") == damaged) << seed;
    // ... and brings the sound world to the same text, every field's bytes.
    const gvtest::Ran r = piped(world_, text);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(dump(world_) == text) << seed;
  }
}

TEST_F(GvloadTest, TheJsonDumpChangesNoByteAndNoFileTime) {
  const auto before = world_state(world_);
  const gvtest::Ran json = run_built(world_, "gvdump", "", {"--format=json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const gvtest::Ran r = run_built(world_, "gvload", json.out, {"--format=json"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Nothing to change: the world holds what the text says.\n");
  EXPECT_TRUE(world_state(world_) == before);
}

TEST_F(GvloadTest, TheLargeWorldsDumpChangesNothingAsTextOrJson) {
  const fs::path large = dir_.path() / "large";
  ASSERT_EQ(run_built(dir_.path(), "gvworld", "", {"--large", large.string()}).code, 0);
  const auto before = world_state(large);
  const gvtest::Ran r = piped(large, dump(large));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Nothing to change: the world holds what the text says.\n");
  const gvtest::Ran json = run_built(large, "gvdump", "", {"--format", "json"});
  const gvtest::Ran j = run_built(large, "gvload", json.out, {"--format", "json"});
  EXPECT_EQ(j.code, 0) << j.err;
  EXPECT_EQ(j.out, "Nothing to change: the world holds what the text says.\n");
  EXPECT_TRUE(world_state(large) == before);
}

// The JSON dump with keys of a field set (its value, its rest ...): the
// first record of that kind and number, the first field of that name.
void set_json_field(std::string& lines, const std::string& kind, int number, const std::string& field,
                    const nlohmann::json& keys) {
  std::stringstream in(lines);
  std::string line, out;
  bool done = false;
  while (std::getline(in, line)) {
    nlohmann::json r = nlohmann::json::parse(line);
    if (!done && r["kind"] == kind && r["number"] == number)
      for (auto& f : r["fields"])
        if (f["name"] == field) {
          f.update(keys);
          done = true;
          break;
        }
    out += r.dump() + "\n";
  }
  EXPECT_TRUE(done) << kind << " " << number << " " << field;
  lines = out;
}

// The same changes as text and as JSON: the same bytes in both worlds.
TEST_F(GvloadTest, AJsonTextAndTheTextOfTheSameChangesWriteTheSameBytes) {
  const fs::path other = dir_.path() / "other";
  gvtest::copy_sample_world(other);
  std::string text = dump(world_);
  text.replace(text.find("  PRICE = 15\n", text.find("\nitem 1 ")), 13, "  PRICE = 77\n");
  const size_t spell = text.find("  CAST SPELL # = 0  -> none\n", text.find("\nitem 1 "));
  text.replace(spell, 28, "  CAST SPELL # = -> spell \"Mend Flesh\"\n");
  const std::string name = "  NAME = \"Rusted Sword\"\n";
  text.replace(text.find(name), name.size(), "  NAME = \"Blunt \\\"Sword\\\"\" padded\n");
  const size_t gold = text.find("  GOLD = ", text.find("\nplayer 1 "));
  text.replace(gold, text.find('\n', gold) - gold, "  GOLD = -5");
  std::string json = run_built(world_, "gvdump", "", {"--format=json"}).out;
  set_json_field(json, "item", 1, "PRICE", {{"value", 77}});
  set_json_field(json, "item", 1, "CAST SPELL #",
                 {{"value", nullptr}, {"refers_to", {{"kind", "spell"}, {"name", "Mend Flesh"}}}});
  set_json_field(json, "item", 1, "NAME", {{"value", "Blunt \\\"Sword\\\""}, {"rest", "padded"}});
  set_json_field(json, "player", 1, "GOLD", {{"value", -5}});
  const gvtest::Ran as_text = load(world_, text);
  ASSERT_EQ(as_text.code, 0) << as_text.err;
  const gvtest::Ran as_json = run_built(other, "gvload", json, {"--format=json"});
  ASSERT_EQ(as_json.code, 0) << as_json.err;
  EXPECT_EQ(as_json.out, as_text.out);
  EXPECT_NE(as_json.out.find("Wrote 3 fields in 1 block of QFHUPDAT.DAT.\n"), std::string::npos) << as_json.out;
  for (const char* f : {"QFHUPDAT.DAT", "QFHUSERS.DAT"}) EXPECT_TRUE(slurp(world_ / f) == slurp(other / f)) << f;
  EXPECT_TRUE(dump(world_) == dump(other));
}

TEST_F(GvloadTest, AnEditedDumpComesBackAsEditedAndOnlyThoseBytesChange) {
  const std::string original = dump(world_);
  const std::string before = slurp(world_ / "QFHUPDAT.DAT");
  const std::string users_before = slurp(world_ / "QFHUSERS.DAT");
  // Item 1 (block 87): a number, a text (its name, everywhere it shows), a
  // reference given by name; player 1 (block 5): a number.
  std::string edited = replaced(original, "Rusted Sword", "Blunt Sword");
  const size_t item = edited.find("\nitem 1 \"Blunt Sword\" at block 87\n");
  ASSERT_NE(item, std::string::npos);
  edited.replace(edited.find("  PRICE = 15\n", item), 13, "  PRICE = 77\n");
  const size_t spell = edited.find("  CAST SPELL # = 0  -> none\n", item);
  edited.replace(spell, 28, "  CAST SPELL # = -> spell \"Mend Flesh\"\n");
  const size_t player = edited.find("\nplayer 1 ");
  edited.replace(edited.find("  GOLD = ", player), edited.find('\n', edited.find("  GOLD = ", player)) - edited.find("  GOLD = ", player), "  GOLD = 999999");

  const gvtest::Ran dry = load(world_, edited, {"--dry-run"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_NE(dry.out.find("QFHUPDAT.DAT block 87: item 1 \"Rusted Sword\": PRICE: 15 -> 77\n"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("Dry run: nothing written.\n"), std::string::npos);
  EXPECT_TRUE(slurp(world_ / "QFHUPDAT.DAT") == before);

  const gvtest::Ran r = load(world_, edited);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Wrote 3 fields in 1 block of QFHUPDAT.DAT.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Wrote 1 field in 1 block of QFHUSERS.DAT.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run gvsort"), std::string::npos) << r.out;
  // Dumped again: the edited text, the reference given by name now written as
  // its number and name.
  EXPECT_TRUE(dump(world_) == replaced(edited, "  CAST SPELL # = -> spell \"Mend Flesh\"\n",
                                       "  CAST SPELL # = 3  -> spell 3 \"Mend Flesh\"\n"));
  // The files differ exactly in those fields' bytes.
  const std::string after = slurp(world_ / "QFHUPDAT.DAT");
  ASSERT_EQ(after.size(), before.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) changed.push_back(i);
  const size_t block = 86 * 2048;
  for (size_t i : changed) {
    const size_t p = i - block + 1;  // the position in block 87
    const bool in_fields = (p >= 16 && p < 46) || (p >= 50 && p < 54) || (p >= 72 && p < 74);
    EXPECT_TRUE(i >= block && i < block + 2048 && in_fields) << "byte " << i;
  }
  EXPECT_FALSE(changed.empty());
  const std::string users_after = slurp(world_ / "QFHUSERS.DAT");
  size_t users_changed = 0;
  for (size_t i = 0; i < users_before.size(); ++i) users_changed += users_before[i] != users_after[i];
  EXPECT_GE(users_changed, 1u);
  EXPECT_LE(users_changed, 4u);
}

// In every record, its first plain number field after NUMBER becomes 1, or 2
// where it was 1 (a value that fits every width), as bench/gvload_bench.sh
// changes the large world.
std::string with_every_record_changed(const std::string& text, int& records) {
  static const std::regex plain_number(R"(^  [^"]* = [0-9]+$)");
  std::stringstream in(text);
  std::string line, out;
  bool fresh = false;
  records = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') {
      fresh = true;
    } else if (fresh && std::regex_match(line, plain_number) && line.rfind("  NUMBER = ", 0) != 0) {
      const size_t at = line.find(" = ") + 3;
      line = line.substr(0, at) + (line.substr(at) == "1" ? "2" : "1");
      fresh = false;
      ++records;
    }
    out += line + "\n";
  }
  return out;
}

// Many blocks of both files written in one run: each file's as one rewrite,
// which leaves every file's time as it was and no intent file behind.
TEST_F(GvloadTest, AChangeInEveryRecordIsWrittenAndEveryFileKeepsItsTime) {
  const auto before = world_state(world_);
  int records = 0;
  const std::string edited = with_every_record_changed(dump(world_), records);
  ASSERT_GT(records, 100);
  const gvtest::Ran r = load(world_, edited);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(" blocks of QFHUPDAT.DAT.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" blocks of QFHUSERS.DAT.\n"), std::string::npos) << r.out;
  const auto after = world_state(world_);
  ASSERT_EQ(after.size(), before.size());  // no intent file or other file left
  for (const auto& [name, state] : before) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(after.count(name));
    EXPECT_EQ(after.at(name).modified.tv_sec, state.modified.tv_sec);
    EXPECT_EQ(after.at(name).modified.tv_nsec, state.modified.tv_nsec);
    EXPECT_EQ(after.at(name).bytes.size(), state.bytes.size());
    if (name != "QFHUPDAT.DAT" && name != "QFHUSERS.DAT") {
      EXPECT_TRUE(after.at(name).bytes == state.bytes);
    }
  }
  EXPECT_TRUE(dump(world_) == edited);
}

// A dry run only reads: it works on a world that may not be written.
TEST_F(GvloadTest, ADryRunWorksOnAReadOnlyWorldAndTouchesNothing) {
  int records = 0;
  const std::string edited = with_every_record_changed(dump(world_), records);
  const fs::path text = dir_.path() / "edit.dump";
  spill(text, edited);
  const auto before = world_state(world_);
  const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto folder = read_only | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  for (const auto& e : fs::directory_iterator(world_)) fs::permissions(e.path(), read_only);
  fs::permissions(world_, folder);
  fs::permissions(dir_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  fs::permissions(text, read_only);
  // Root may write any file: the run is then as nobody, who cannot. The text
  // is named from the world's folder: nobody may not pass through the
  // folders above the test's own (a TMPDIR made by mktemp is 0700).
  gvtest::Command c{gvtest::built_program("gvload"), {"--dry-run", "../edit.dump"}, world_};
  if (geteuid() == 0) {
    c.args.insert(c.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", c.program});
    c.program = "setpriv";
  }
  const gvtest::Ran r = gvtest::run(c);
  fs::permissions(world_, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(r.code, 0) << r.err;
  std::stringstream out(r.out);
  int changes = 0;
  for (std::string line; std::getline(out, line);)
    changes += line.rfind("QFHUPDAT.DAT block ", 0) == 0 || line.rfind("QFHUSERS.DAT block ", 0) == 0;
  EXPECT_EQ(changes, records);
  EXPECT_NE(r.out.find("Dry run: nothing written.\n"), std::string::npos) << r.out;
  EXPECT_TRUE(world_state(world_) == before);
}

struct BadText {
  const char* what;
  std::string lines;  // after a valid change of item 1's price on line 3
  int line;           // the line the error names
  const char* says;
};

void PrintTo(const BadText& c, std::ostream* os) { *os << c.what; }

class BadTexts : public GvloadTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(BadTexts, AreRefusedWithTheirLineAndLeaveEveryFileAsItWas) {
  const BadText& c = GetParam();
  if (std::string(c.what) == "NameListMissing") {
    fs::remove(world_ / "ZKT07-6.SRT");
  }
  const auto before = world_state(world_);
  const std::string text = "# gvdump 1\nitem 1 \"Rusted Sword\" at block 87\n  PRICE = 77\n" + c.lines;
  const gvtest::Ran r = load(world_, text);
  EXPECT_EQ(r.code, 1);
  const std::string where = (dir_.path() / "edit.dump").string() + ":" + std::to_string(c.line) + ": ";
  EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(world_state(world_) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTexts,
    ::testing::Values(
        BadText{"LineThatDoesNotParse", "  PRICE 78\n", 4, "NAME = VALUE"},
        BadText{"NotARecordLine", "dragon 1 \"Smaug\" at block 90\n", 4, "not a record's first line"},
        BadText{"UnknownField", "  COLOUR = 3\n", 4, "no field COLOUR"},
        BadText{"FieldGivenTwice", "  PRICE = 78\n", 4, "item records have no field PRICE more than once"},
        BadText{"NumberOutOfRange", "  WEIGHT = 70000\n", 4, "out of range"},
        BadText{"OneByteNegative", "  LEVEL = -1\n", 4, "out of range"},
        BadText{"NotANumber", "  WEIGHT = heavy\n", 4, "is not a number"},
        BadText{"TextTooLong", "  NAME = \"" + std::string(30, 'x') + "\" padded\n", 4,
                "NAME: the text is 30 bytes long, the field holds 29"},
        BadText{"BadEscape", "  NAME = \"a\\qb\"\n", 4, "unknown escape"},
        BadText{"RecordOfAnotherWorld", "item 2 \"Yew Shortbow\" at block 89\n", 4, "block 89 holds item 3"},
        BadText{"BlockOutsideTheFile", "item 1 \"x\" at block 9999\n", 4, "outside QFHUPDAT.DAT's 151 blocks"},
        BadText{"BlockGivenTwice", "item 1 \"Rusted Sword\" at block 87\n", 4, "given twice (first at line 2)"},
        BadText{"NameNotInTheList", "  CAST SPELL # = -> spell \"Fireball\"\n", 4,
                "CAST SPELL #: no spell is named \"Fireball\""},
        BadText{"NameNotUnique", "  TYPE = -> item type \"  Unknown Type\"\n", 4, "2 entries are named"},
        BadText{"NameOfAnotherKind", "  CAST SPELL # = -> item \"Bone Key\"\n", 4, "refers to spell records"},
        BadText{"NameListMissing", "  CAST SPELL # = -> spell \"Mend Flesh\"\n", 4,
                "ZKT07-6.SRT is missing: run gvsort"},
        BadText{"UnusableOrFieldGivenByNameThatIsNoReference", "  WEIGHT = -> item \"Bone Key\"\n", 4,
                "refers to no list"},
        BadText{"PlayerBeforeBlockFive", "player 1 \"x\" at block 2\n", 4, "players begin at block 5"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

struct BadJson {
  const char* what;
  std::string line;  // line 2, after a valid change of item 1's price
  const char* says;
};

void PrintTo(const BadJson& c, std::ostream* os) { *os << c.what; }

class BadJsonLines : public GvloadTest, public ::testing::WithParamInterface<BadJson> {};

const std::string kItem1 =
    R"({"kind":"item","number":1,"name":"Rusted Sword","block":87,"file":"QFHUPDAT.DAT","fields":)";
const std::string kItem3 = R"({"kind":"item","number":3,"name":"x","block":89,"fields":)";

TEST_P(BadJsonLines, AreRefusedWithTheirLineAndLeaveEveryFileAsItWas) {
  const BadJson& c = GetParam();
  const auto before = world_state(world_);
  const std::string text = kItem1 + R"([{"name":"PRICE","width":4,"value":77}]})" + "\n\n" + c.line + "\n";
  spill(dir_.path() / "edit.json", text);
  const gvtest::Ran r = run_built(world_, "gvload", "", {"--format=json", (dir_.path() / "edit.json").string()});
  EXPECT_EQ(r.code, 1);
  const std::string where = (dir_.path() / "edit.json").string() + ":3: ";
  EXPECT_NE(r.err.find(where + c.says), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("gvload: 1 error: nothing written"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(world_state(world_) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadJsonLines,
    ::testing::Values(
        BadJson{"NotJson", "item 1 \"Rusted Sword\" at block 87", "not JSON: "},
        BadJson{"NotAnObject", "[1,2]", "a line holds one record, a JSON object"},
        BadJson{"UnknownKey", kItem1 + R"([],"colour":3})", "unknown key \"colour\""},
        BadJson{"UnknownKind", R"({"kind":"dragon","number":1,"block":90})", "\"kind\" must be a record kind"},
        BadJson{"NumberNotWhole", kItem1 + R"([{"name":"PRICE","value":7.5}]})",
                "PRICE: a number value is a whole number"},
        BadJson{"BareQuoteInText", kItem1 + R"([{"name":"NAME","value":"a\" padded"}]})",
                "NAME: a quote in a text is written \\\""},
        BadJson{"RestOfANumber", kItem1 + R"([{"name":"PRICE","value":7,"rest":"padded"}]})",
                "PRICE: \"rest\" goes with a text value"},
        BadJson{"FileOfAnotherKind", R"({"kind":"player","number":1,"block":5,"file":"QFHUPDAT.DAT"})",
                "\"file\" of a player is \"QFHUSERS.DAT\""},
        // The loader's own checks, with the text's messages.
        BadJson{"OutOfRange", kItem3 + R"([{"name":"WEIGHT","value":70000}]})", "WEIGHT: 70000 is out of range"},
        BadJson{"TextTooLong",
                kItem3 + R"([{"name":"NAME","value":")" + std::string(30, 'x') + R"(","rest":"padded"}]})",
                "NAME: the text is 30 bytes long, the field holds 29"},
        BadJson{"NameNotInTheList",
                kItem3 + R"([{"name":"CAST SPELL #","refers_to":{"kind":"spell","name":"Fireball"}}]})",
                "CAST SPELL #: no spell is named \"Fireball\""},
        BadJson{"RecordOfAnotherWorld", R"({"kind":"item","number":2,"name":"x","block":89,"fields":[]})",
                "block 89 holds item 3"},
        BadJson{"BlockGivenTwice", kItem1 + "[]}", "block 87 is given twice (first at line 1)"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// A folder or a FIFO where the update file should be: refused with that
// reason, never read as a file of two blocks (or waited on for ever).
TEST_F(GvloadTest, AnUpdateFileThatIsNoPlainFileIsRefusedAsSuch) {
  fs::remove(world_ / "QFHUPDAT.DAT");
  for (bool folder : {true, false}) {
    if (folder)
      fs::create_directory(world_ / "QFHUPDAT.DAT");
    else
      ASSERT_EQ(mkfifo((world_ / "QFHUPDAT.DAT").c_str(), 0644), 0);
    for (bool dry_run : {false, true}) {
      SCOPED_TRACE(std::string(folder ? "a folder" : "a FIFO") + (dry_run ? ", --dry-run" : ""));
      std::vector<std::string> args;
      if (dry_run) args.push_back("--dry-run");
      const gvtest::Ran r = load(world_, "item 1 \"Rusted Sword\" at block 87\n  PRICE = 20\n", args);
      EXPECT_EQ(r.code, 5);
      EXPECT_EQ(r.err, std::string("gvload: runtime error 5 (file access denied): QFHUPDAT.DAT: cannot open: not a "
                                   "plain file") +
                           (folder ? " (a folder)" : "") + "\n");
    }
    fs::remove(world_ / "QFHUPDAT.DAT");
  }
}

TEST_F(GvloadTest, EveryErrorIsReportedNotOnlyTheFirst) {
  const auto before = world_state(world_);
  const gvtest::Ran r = load(world_, "item 1 \"Rusted Sword\" at block 87\n  PRICE = x\n  WEIGHT = 70000\n"
                                     "item 3 \"x\" at block 88\n");
  EXPECT_EQ(r.code, 1);
  const std::string f = (dir_.path() / "edit.dump").string();
  EXPECT_NE(r.err.find(f + ":2: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(f + ":3: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(f + ":4: block 88 holds item 2"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("3 errors"), std::string::npos) << r.err;
  EXPECT_TRUE(world_state(world_) == before);
}

// A text of many errors prints the first hundred by line, then how many
// more there are; the count and the refusal stay as they were.
TEST_F(GvloadTest, AtMostAHundredErrorLinesThenHowManyMore) {
  const auto before = world_state(world_);
  std::string text = "item 1 \"Rusted Sword\" at block 87\n";
  for (int i = 0; i < 20'000; ++i) text += "item 1 \"Rusted Sword\" at block 87\n  PRICE = 77\n";
  const gvtest::Ran r = piped(world_, text);
  EXPECT_EQ(r.code, 1);
  const std::vector<std::string> lines = gvtest::lines(r.err);
  ASSERT_EQ(lines.size(), 102u) << r.err.substr(0, 500);
  for (size_t i = 0; i < 100; ++i)
    EXPECT_EQ(lines[i], "stdin:" + std::to_string(2 + 2 * i) + ": block 87 is given twice (first at line 1)");
  EXPECT_EQ(lines[100], "gvload: and 19900 more errors");
  EXPECT_EQ(lines[101], "gvload: 20000 errors: nothing written");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(world_state(world_) == before);
}

// A line longer than any field can hold is an error on its line at once
// (the rest of it is read past, not held), and the lines after it are
// checked on.
TEST_F(GvloadTest, ALineLongerThanAnyFieldIsAnErrorAtOnce) {
  const auto before = world_state(world_);
  const std::string text = "item 1 \"Rusted Sword\" at block 87\n  NAME = \"" + std::string(5'000'000, 'x') +
                           "\"\n  PRICE = 77\n  WEIGHT = heavy\n";
  const gvtest::Ran r = piped(world_, text);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "stdin:2: a line of more than 9216 bytes, longer than any field can hold\n"
            "stdin:4: WEIGHT: \"heavy\" is not a number\n"
            "gvload: 2 errors: nothing written\n");
  EXPECT_TRUE(world_state(world_) == before);
}

// A date that cannot be set back (the files of another user, written by
// one who may write them) is said once, after the blocks reached the disk.
TEST_F(GvloadTest, AWarningIsSaidOnce) {
  if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "needs root and setpriv: the files of one user written by another";
  fs::permissions(dir_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  fs::permissions(world_, fs::perms(0777));
  for (const auto& e : fs::directory_iterator(world_)) fs::permissions(e.path(), fs::perms(0666));
  spill(world_ / "edit.dump", "item 1 \"Rusted Sword\" at block 87\n  PRICE = 77\n");
  fs::permissions(world_ / "edit.dump", fs::perms(0644));
  gvtest::Command c{"/usr/bin/setpriv",
                    {"--reuid=65534", "--regid=65534", "--clear-groups", gvtest::built_program("gvload"), "edit.dump"},
                    world_};
  const gvtest::Ran r = gvtest::run(c);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "gvload: QFHUPDAT.DAT: cannot set the date and time (Operation not permitted)\n");
  EXPECT_EQ(r.out, "Wrote 1 field in 1 block of QFHUPDAT.DAT.\n");
}

}  // namespace

namespace {

// ---- references to what does not exist, and names cut at 40 ----

TEST_F(GvloadTest, AChangedReferenceToNothingIsWarnedOfAndStrictRefusesTheLoad) {
  const std::string text = "item 1 \"Rusted Sword\" at block 87\n  CAST SPELL # = 99\n  CURRENCY = 1\n  WORN ON = 1\n"
                           "  BREAK MESSAGE # = 16\n  USE MSG # = 2\n";
  const auto before = world_state(world_);
  const std::string f = (dir_.path() / "edit.dump").string();

  const gvtest::Ran strict = load(world_, text, {"--strict"});
  EXPECT_EQ(strict.code, 1);
  EXPECT_NE(strict.err.find(f + ":2: warning: CAST SPELL #: spell 99 does not exist\n"), std::string::npos)
      << strict.err;
  EXPECT_NE(strict.err.find("gvload: 1 warning and --strict: nothing written"), std::string::npos) << strict.err;
  EXPECT_TRUE(world_state(world_) == before);

  // Without --strict the load is made, the warning said all the same; the
  // fields it leaves as the file has them (BREAK MESSAGE # 16) and those
  // that refer to what exists (USE MSG # 2) are no warning.
  const gvtest::Ran r = load(world_, text);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, f + ":2: warning: CAST SPELL #: spell 99 does not exist\n");
  EXPECT_NE(r.out.find("Wrote 2 fields in 1 block"), std::string::npos) << r.out;
  EXPECT_NE(dump(world_).find("  CAST SPELL # = 99  -> no spell 99\n"), std::string::npos);
}

TEST_F(GvloadTest, AReferenceToARecordTheSameLoadNumbersIsNoWarning) {
  // Spell 8 becomes spell 99 in the same text that refers to spell 99.
  const std::string original = dump(world_);
  const size_t spell = original.find("\nspell 8 ");
  ASSERT_NE(spell, std::string::npos);
  const std::string head = original.substr(spell + 1, original.find('\n', spell + 1) - spell);
  const std::string text = head + "  NUMBER = 99\nitem 1 \"Rusted Sword\" at block 87\n  CAST SPELL # = 99\n";
  const gvtest::Ran r = load(world_, text, {"--strict"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(GvloadTest, ANameCutAt40AsGvdumpWritesItLoads) {
  // Item 10's name made 45 characters long (running into the fields after
  // it, as a damaged or hand-made record may): its list entry holds 39 and
  // the cut mark, gvdump writes its first 40.
  const std::string long_name = "Shield of the Forty-Five Character Long Name!";
  ASSERT_EQ(long_name.size(), 45u);
  const std::string first = dump(world_);
  const std::string head = "\nitem 10 \"Loaf of Black Bread\" at block ";
  const size_t at = first.find(head);
  ASSERT_NE(at, std::string::npos);
  const int block = std::stoi(first.substr(at + head.size()));
  std::string update = slurp(world_ / "QFHUPDAT.DAT");
  update.replace(static_cast<size_t>(block - 1) * 2048 + 15, long_name.size() + 1, long_name + '\0');
  spill(world_ / "QFHUPDAT.DAT", update);
  ASSERT_EQ(run_built(world_, "gvsort").code, 0);

  const std::string dumped = dump(world_);
  const std::string as_dumped = "-> item 10 \"" + long_name.substr(0, 40) + "\"";
  ASSERT_NE(dumped.find("  START ITEM # = 10  " + as_dumped + "\n"), std::string::npos) << as_dumped;
  // The class of line 367 of the dump, its START ITEM # given by that name;
  // and the whole dump, unchanged, loads too.
  const size_t ref = dumped.find("  START ITEM # = 10  " + as_dumped + "\n");
  const size_t record = dumped.rfind("\n\n", ref) + 2;
  const std::string text = dumped.substr(record, dumped.find('\n', record) - record + 1) +
                           "  START ITEM # = -> item \"" + long_name.substr(0, 40) + "\"\n";
  for (const std::string& given :
       {text, text.substr(0, text.find("  START")) + "  START ITEM # = -> item \"" + long_name + "\"\n"}) {
    const gvtest::Ran r = load(world_, given, {"--dry-run"});
    EXPECT_EQ(r.code, 0) << given << r.err;
    EXPECT_NE(r.out.find("Nothing to change"), std::string::npos) << r.out;
  }
  const gvtest::Ran whole = load(world_, dumped);
  EXPECT_EQ(whole.code, 0) << whole.err;
}

}  // namespace
