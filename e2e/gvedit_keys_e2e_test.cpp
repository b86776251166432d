// gvedit headless in the sample world: keys as the operator meant them. The
// update file is compared byte for byte with what the same changes typed
// plainly give.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

const std::string kDown = "\x1b[B", kRight = "\x1b[C", kEsc = "\x1b";
const std::string kF2 = "\x1bOQ", kF4 = "\x1bOS", kF8 = "\x1b[19~", kUp = "\x1b[A";
// Edit Items, on its first record, the cursor on NUMBER.
const std::string kOpenItems = kDown + kDown + kRight;
// F8 shows "Saved" until a key; Q leaves the editor, Esc the menu.
const std::string kSaveAndLeave = kF8 + "x" + "Q" + kEsc;

class GveditKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gvtest::copy_sample_world(dir_.path());
    original_ = update_file();
  }
  std::string update_file() const { return gvtest::read_file((dir_.path() / "QFHUPDAT.DAT").string()); }
  // The update file after gvedit ran the keys in a fresh copy of the world
  // (with ESCDELAY set, when given); the run must end normally.
  std::string after(const std::string& keys, const std::string& escdelay = "") {
    gvtest::write_file((dir_.path() / "QFHUPDAT.DAT").string(), original_);
    const std::vector<std::string> env{escdelay.empty() ? "ESCDELAY" : "ESCDELAY=" + escdelay};
    const auto r = gvtest::run({gvtest::built_program("gvedit"), {}, dir_.path(), keys, env});
    EXPECT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("Thanks for using"), std::string::npos) << r.out;
    return update_file();
  }

  gvtest::ScratchDir dir_;
  std::string original_;
};

struct EntryCase {
  const char* name;
  int downs;          // from NUMBER to the field
  std::string typed;  // in the value entry
  std::string meant;  // the same answer typed plainly ("" : the field is kept)
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class ValueEntryKeys : public GveditKeysTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ValueEntryKeys, StoreWhatWasMeant) {
  const EntryCase& c = GetParam();
  std::string to_field;
  for (int i = 0; i < c.downs; ++i) to_field += kDown;
  const std::string got = after(kOpenItems + to_field + kF2 + c.typed + kSaveAndLeave);
  if (c.meant.empty()) {
    EXPECT_TRUE(got == original_) << "the field changed";
    // The same road with an answer does change the file: the keys reach the field.
    EXPECT_FALSE(after(kOpenItems + to_field + kF2 + "7\r" + kSaveAndLeave) == original_);
  } else {
    const std::string meant = after(kOpenItems + to_field + kF2 + c.meant + kSaveAndLeave);
    EXPECT_FALSE(meant == original_);
    EXPECT_TRUE(got == meant) << "the update file differs from the one of the plain answer";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ValueEntryKeys,
    ::testing::Values(EntryCase{"Esc_Enter_keeps_WEIGHT", 4, kEsc + "\r", ""},
                      EntryCase{"Esc_Enter_keeps_NAME", 1, kEsc + "\r", ""},
                      EntryCase{"typing_then_Esc_keeps_NAME", 1, "Axe" + kEsc + "\r", ""},
                      EntryCase{"Up_is_left_out_of_NAME", 1, "ab" + kUp + "cd\r", "abcd\r"},
                      EntryCase{"function_keys_are_left_out_of_WEIGHT", 4, "1" + kF2 + kF8 + "2\r", "12\r"},
                      // What the field cannot hold is refused; the entry stays open
                      // with the text typed, to be corrected or left with Esc.
                      EntryCase{"300_in_LEVEL_is_refused_then_25_stores", 7, "300\r\b\b\b25\r", "25\r"},
                      EntryCase{"300_in_LEVEL_is_refused_and_Esc_keeps", 7, "300\r" + kEsc, ""},
                      EntryCase{"letter_O_in_WEIGHT_is_refused_then_corrected", 4, "1O\r\b0\r", "10\r"},
                      EntryCase{"a_trailing_space_in_WEIGHT_is_allowed", 4, "12 \r", "12\r"},
                      EntryCase{"40000_in_WEIGHT_is_refused", 4, "40000\r" + kEsc, ""}),
    [](const auto& param_info) { return gvtest::case_name(param_info.param.name); });

TEST_F(GveditKeysTest, SequencesCutBetweenReadsAreKeysWhateverTheEscapeDelay) {
  // Sixty saves, each on the next record: a script of many reads, some cut
  // inside a sequence. With no escape delay any pause between two reads is
  // longer than it; the keys must all arrive, as with a delay of 10 s.
  std::string keys = kOpenItems + kDown + kDown + kDown + kDown;
  for (int i = 0; i < 60; ++i) keys += kF4 + std::to_string(10 + i) + "\r" + kF8 + "x" + kRight;
  keys += "Q" + kEsc;
  ASSERT_GT(keys.size(), 3 * 256u);
  const std::string patient = after(keys, "10000");
  const std::string eager = after(keys, "0");
  EXPECT_FALSE(patient == original_);
  EXPECT_TRUE(eager == patient) << "keys were lost with no escape delay";
}

}  // namespace

namespace {

// ---- hints on stderr at the end ----

class GveditHintsTest : public GveditKeysTest {
 protected:
  std::string stderr_of(const std::string& keys) {
    const auto r = gvtest::run({gvtest::built_program("gvedit"), {}, dir_.path(), keys, {}});
    EXPECT_EQ(r.code, 0) << r.err << r.out;
    return r.err;
  }
};

TEST_F(GveditHintsTest, ASavedNameSaysWhichListIsStale) {
  const std::string renamed = stderr_of(kOpenItems + kDown + kF2 + "Old Blade\r" + kSaveAndLeave);
  EXPECT_EQ(renamed,
            "gvedit: F8 saved new names or numbers: the item list ZKT07-5.SRT is now stale (the pickers and F3 show "
            "the old ones): run gvsort\n");
  // A save that changes no listed name says nothing.
  gvtest::write_file((dir_.path() / "QFHUPDAT.DAT").string(), original_);
  EXPECT_EQ(stderr_of(kOpenItems + kDown + kDown + kDown + kDown + kF4 + "9\r" + kSaveAndLeave), "");
}

TEST_F(GveditHintsTest, AStaleTypeIndexIsNamedAtTheEnd) {
  EXPECT_EQ(stderr_of(kOpenItems + "Q" + kEsc), "");  // as the world is, the index built on the way
  const std::string idx_path = (dir_.path() / "ZKT07.IDX").string();
  std::string idx = gvtest::read_file(idx_path);
  ASSERT_EQ(idx.size(), 20u);
  EXPECT_EQ(stderr_of(kOpenItems + "Q" + kEsc), "");  // loaded, and right
  idx[8] = 0;                                         // items: none
  idx[9] = 0;
  gvtest::write_file(idx_path, idx);
  const std::string err = stderr_of(kOpenItems + "x" + kEsc);  // "No records of this type", a key, the menu
  EXPECT_EQ(err, "gvedit: ZKT07.IDX is stale: items start at block 87, the index says none (a kind it misses shows "
                 "\"No records of this type\"): delete ZKT07.IDX and gvedit builds it anew\n");
}

}  // namespace
