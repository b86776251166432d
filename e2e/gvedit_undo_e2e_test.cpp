// gvedit headless in the sample world: U and R in the working copy, the
// --ask guard on and off, and the options in GVEDIT. The update file is
// compared byte for byte with what the same changes typed plainly give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

const std::string kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D", kEsc = "\x1b";
const std::string kF2 = "\x1bOQ", kF4 = "\x1bOS", kF5 = "\x1b[15~", kF6 = "\x1b[17~", kF8 = "\x1b[19~";
// Edit Items, on its first record ("Rusted Sword"), the cursor on NUMBER.
const std::string kOpenItems = kDown + kDown + kRight;
// Field edits of the first item: WEIGHT (field 5) and PRICE (field 6).
const std::string kWeight9 = kDown + kDown + kDown + kDown + kF4 + "9\r";
const std::string kPrice3 = kDown + kF4 + "3\r";  // from WEIGHT
// F8 shows "Saved" until a key; Q leaves the editor, Esc the menu.
const std::string kSave = kF8 + "x";
const std::string kLeave = std::string("Q") + kEsc;

struct Session {
  std::string keys;
  std::vector<std::string> args{};
  std::vector<std::string> env{};  // "GVEDIT=..."
};

class GveditUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gvtest::copy_sample_world(dir_.path());
    original_ = update_file();
  }
  std::string update_file() const { return gvtest::read_file((dir_.path() / "QFHUPDAT.DAT").string()); }
  gvtest::Ran run(const Session& r) {
    gvtest::write_file((dir_.path() / "QFHUPDAT.DAT").string(), original_);
    std::vector<std::string> env = r.env;
    if (env.empty()) env.push_back("GVEDIT");  // none from the tests' own environment
    return gvtest::run({gvtest::built_program("gvedit"), r.args, dir_.path(), r.keys, env});
  }
  // The update file after gvedit ran the keys in a fresh copy of the world;
  // the run must end normally.
  std::string after(const Session& r) {
    const gvtest::Ran ran = run(r);
    EXPECT_EQ(ran.code, 0) << ran.err << ran.out;
    EXPECT_NE(ran.out.find("Thanks for using"), std::string::npos) << ran.out;
    return update_file();
  }

  gvtest::ScratchDir dir_;
  std::string original_;
};

struct KeysCase {
  const char* name;
  Session typed;
  std::string plain;  // the same changes typed plainly, saved; "" the file as it was
};

class UndoKeys : public GveditUndoTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(UndoKeys, LeaveTheFileAsThePlainKeysDo) {
  const KeysCase& c = GetParam();
  const std::string expected = c.plain.empty() ? original_ : after({c.plain});
  if (!c.plain.empty()) {
    ASSERT_NE(expected, original_) << "the plain keys change nothing";
  }
  EXPECT_TRUE(after(c.typed) == expected);
}

const KeysCase kUndoCases[] = {
    {"U takes back the last field edit",
     {kOpenItems + kWeight9 + kPrice3 + "U" + kSave + kLeave},
     kOpenItems + kWeight9 + kSave + kLeave},
    {"U twice and R once",
     {kOpenItems + kWeight9 + kPrice3 + "UUR" + kSave + kLeave},
     kOpenItems + kWeight9 + kSave + kLeave},
    {"lower case u and r",
     {kOpenItems + kWeight9 + kPrice3 + "uur" + kSave + kLeave},
     kOpenItems + kWeight9 + kSave + kLeave},
    {"R after U of everything redoes it all",
     {kOpenItems + kWeight9 + kPrice3 + "UURR" + kSave + kLeave},
     kOpenItems + kWeight9 + kPrice3 + kSave + kLeave},
    {"U with nothing to take back",
     {kOpenItems + "UUR" + kWeight9 + kSave + kLeave},
     kOpenItems + kWeight9 + kSave + kLeave},
    {"a new edit after U leaves nothing to redo",
     {kOpenItems + kWeight9 + "U" + kDown + kF4 + "3\r" + "R" + kSave + kLeave},
     kOpenItems + kDown + kDown + kDown + kDown + kDown + kF4 + "3\r" + kSave + kLeave},
    {"U after F8 leaves the saved block",
     {kOpenItems + kWeight9 + kSave + "U" + kSave + kLeave},
     kOpenItems + kWeight9 + kSave + kLeave},
    {"an edit that keeps the value is no step", {kOpenItems + kWeight9 + kF4 + "\r" + "U" + kSave + kLeave}, ""},
    {"a move drops the working copy and its steps",
     {kOpenItems + kWeight9 + kRight + kLeft + "U" + kSave + kLeave},
     ""},
    {"U takes back a line editor's change", {kOpenItems + kDown + kF5 + "Q" + kF2 + "U" + kSave + kLeave}, ""},
};

INSTANTIATE_TEST_SUITE_P(Undo, UndoKeys, ::testing::ValuesIn(kUndoCases),
                         [](const auto& param_info) { return gvtest::case_name(param_info.param.name); });

// Leaving a changed record: the system drops the changes without asking;
// with --ask (or GVEDIT="--ask") Y saves them, N drops them, Esc stays.
const KeysCase kGuardCases[] = {
    {"off: a move drops the changes", {kOpenItems + kWeight9 + kRight + kLeft + kSave + kLeave}, ""},
    {"off: Q drops the changes", {kOpenItems + kWeight9 + kLeave}, ""},
    {"on: Y saves before the move",
     {kOpenItems + kWeight9 + kRight + "y" + "x" + kLeave, {"--ask"}},
     kOpenItems + kWeight9 + kSave + kLeave},
    {"on: N drops the changes", {kOpenItems + kWeight9 + kRight + "n" + kLeft + kSave + kLeave, {"--ask"}}, ""},
    {"on: Esc stays with the changes",
     {kOpenItems + kWeight9 + kRight + kEsc + kSave + kLeave, {"--ask"}},
     kOpenItems + kWeight9 + kSave + kLeave},
    {"on: other keys wait for an answer",
     {kOpenItems + kWeight9 + kRight + "q" + kF8 + "Y" + "x" + kLeave, {"--ask"}},
     kOpenItems + kWeight9 + kSave + kLeave},
    {"on: Q asks too",
     {kOpenItems + kWeight9 + "Q" + "Y" + "x" + kEsc, {"--ask"}},
     kOpenItems + kWeight9 + kSave + kLeave},
    {"on: nothing to ask without a change", {kOpenItems + kRight + kLeave, {"--ask"}}, ""},
    {"on: U back to the file's bytes asks nothing", {kOpenItems + kWeight9 + "U" + kLeave, {"--ask"}}, ""},
    {"on from GVEDIT",
     {kOpenItems + kWeight9 + kRight + "y" + "x" + kLeave, {}, {"GVEDIT=--ask"}},
     kOpenItems + kWeight9 + kSave + kLeave},
    {"GVEDIT's --ask undone by --no-ask",
     {kOpenItems + kWeight9 + kRight + kLeft + kSave + kLeave, {"--no-ask"}, {"GVEDIT=  --names --ask "}},
     ""},
};

INSTANTIATE_TEST_SUITE_P(Guard, UndoKeys, ::testing::ValuesIn(kGuardCases),
                         [](const auto& param_info) { return gvtest::case_name(param_info.param.name); });

// The mark of a changed record in the frame, with --ask only; the frame of
// the system without it.
TEST_F(GveditUndoTest, TheFrameMarksAChangedRecordWithAskOnly) {
  const auto top_row = [&](const Session& r) {
    const gvtest::Ran ran = run(r);
    EXPECT_EQ(ran.code, 75) << ran.err;
    return gvtest::lines(ran.out).at(0);
  };
  const auto begins = [](const std::string& row, const std::string& with) { return row.rfind(with, 0) == 0; };
  EXPECT_PRED2(begins, top_row({kOpenItems + kWeight9, {"--ask"}}), "╔═*═");
  EXPECT_PRED2(begins, top_row({kOpenItems + kWeight9 + "U", {"--ask"}}), "╔═══");
  EXPECT_PRED2(begins, top_row({kOpenItems + kWeight9}), "╔═══");
  const gvtest::Ran asked = run({kOpenItems + kWeight9 + kRight, {"--ask"}});
  EXPECT_NE(asked.out.find("║Save changes? (Y/N, Esc stays)"), std::string::npos) << asked.out;
}

// --names shows F6's names from the start; F6 hides them again.
TEST_F(GveditUndoTest, NamesFromTheStart) {
  const std::string with = run({kOpenItems, {}, {"GVEDIT=--names"}}).out;
  const std::string toggled = run({kOpenItems + kF6, {"--names"}}).out;
  const std::string plain = run({kOpenItems}).out;
  EXPECT_NE(with.find("-> worn slot 1 \"Main Hand\""), std::string::npos) << with;
  EXPECT_EQ(with, run({kOpenItems + kF6}).out);
  EXPECT_EQ(toggled, plain);
  EXPECT_EQ(plain.find("-> "), std::string::npos);
}

}  // namespace
