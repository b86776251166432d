// gvedit's where-used (F7) and search (/) boxes, driven headless in a sample
// world: what they list, Right into a line's record, back to the box, back to
// the record with its working copy as it was.
#include <gtest/gtest.h>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;

const std::string kDown = "\x1b[B", kRight = "\x1b[C", kEsc = "\x1b", kF4 = "\x1bOS", kF7 = "\x1b[18~",
                  kF8 = "\x1b[19~";
const std::string kSpells = kDown + kDown + kDown + kDown + kDown + kDown + kDown + kDown + kRight;
const std::string kOpenSpell3 = kSpells + kRight + kRight;
const std::string kOpenItems = kDown + kDown + kRight;

class GveditFindTest : public ::testing::Test {
 protected:
  void SetUp() override { gvtest::copy_sample_world(dir_.path()); }
  // The final screen's lines after the keys; input runs out in the editor.
  std::vector<std::string> screen(const std::string& keys, int code = 75) {
    const gvtest::Ran r = gvtest::run_built(dir_.path(), "gvedit", keys);
    EXPECT_EQ(r.code, code) << r.err;
    return gvtest::lines(r.out);
  }
  gvtest::ScratchDir dir_;
};

bool begins(const std::string& line, const std::string& with) { return line.rfind(with, 0) == 0; }

TEST_F(GveditFindTest, WhereUsedListsEveryRecordThatRefersOneALine) {
  const auto l = screen(kOpenSpell3 + kF7);
  ASSERT_EQ(l.size(), 24u);
  EXPECT_NE(l[1].find("Mend Flesh"), std::string::npos) << l[1];
  EXPECT_TRUE(begins(l[9], "║╒══ What refers to spell 3 \"Mend Flesh\" (3) ═══")) << l[9];
  EXPECT_TRUE(begins(l[10], "║│class 2 \"Hedge Witch\": FIRST SPELL #   ")) << l[10];
  EXPECT_TRUE(begins(l[11], "║│item 20 \"Bundle of Herbs\": CAST SPELL #   ")) << l[11];
  EXPECT_TRUE(begins(l[12], "║│player 1 \"Morwen Ashby\": SPELL # 1   ")) << l[12];
  EXPECT_EQ(l[13], "║│" + std::string(76, ' ') + "││");
  std::string rule;
  for (int i = 0; i < 76; ++i) rule += "─";
  EXPECT_EQ(l[19], "║└" + rule + "┘│");
  // One line for a record with two fields that refer.
  const auto item = screen(kOpenItems + "G24\r" + kF7);
  EXPECT_TRUE(begins(item[9], "║╒══ What refers to item 20 \"Bundle of Herbs\" (4) ")) << item[9];
  EXPECT_TRUE(begins(item[11], "║│shop 3 \"Mother Nettle's Remedies\": ITEM # 1   ")) << item[11];
  EXPECT_TRUE(begins(item[13], "║│player 1 \"Morwen Ashby\": ITEM # 1, ITEM # 2   ")) << item[13];
}

TEST_F(GveditFindTest, RightOpensTheRecordOnItsFieldAndLeavingComesBackToTheBoxThenTheRecord) {
  const auto opened = screen(kOpenSpell3 + kF7 + kDown + kRight);
  EXPECT_NE(opened[1].find("Block 24   Bundle of Herbs"), std::string::npos) << opened[1];
  EXPECT_TRUE(begins(opened[21], "║CAST SPELL #      :3")) << "the field that refers is in view";

  const auto box = screen(kOpenSpell3 + kF7 + kDown + kRight + "Q");
  EXPECT_NE(box[1].find("Mend Flesh"), std::string::npos) << box[1];
  EXPECT_TRUE(begins(box[9], "║╒══ What refers to spell 3")) << box[9];
  // The record's field list stands behind the box again, drawn whole.
  EXPECT_TRUE(begins(box[4], "║NAME              :Mend Flesh")) << box[4];

  // A change not saved before F7 is there when the box is left.
  const std::string renamed = kOpenSpell3 + kDown + kF4 + "Knit Bone\r";
  const auto back = screen(renamed + kF7 + kDown + kRight + "Q" + kEsc);
  EXPECT_TRUE(begins(back[4], "║NAME              :Knit Bone ")) << back[4];
  EXPECT_EQ(back[9].find("╒"), std::string::npos) << "no box: " << back[9];
  EXPECT_TRUE(back == screen(renamed + kF7 + kEsc));
  EXPECT_TRUE(back == screen(renamed + kF7 + "\x1b[D"));
}

TEST_F(GveditFindTest, NothingReferringSaysSoOnTheStatusRowUntilTheNextKey) {
  const std::string rooms = kDown + kDown + kDown + kDown + kDown + kDown + kRight;
  const auto l = screen(rooms + kF7);
  EXPECT_EQ(l[22], "║↓ Nothing refers to room 1" + std::string(52, ' ') + "│");
  EXPECT_EQ(screen(rooms + kF7 + kDown)[22], "║↓" + std::string(77, ' ') + "│");
}

// F8 in a record opened from the box brings the references up to date: the
// box it comes back to lists what refers now.
TEST_F(GveditFindTest, ASaveInARecordOpenedFromTheBoxShowsInTheBox) {
  const std::string saved = kOpenSpell3 + kF7 + kDown + kRight + kF4 + "7\r" + kF8 + "x" + "Q";
  const auto l = screen(saved);
  EXPECT_TRUE(begins(l[9], "║╒══ What refers to spell 3 \"Mend Flesh\" (2) ")) << l[9];
  EXPECT_TRUE(begins(l[10], "║│class 2 \"Hedge Witch\"")) << l[10];
  EXPECT_TRUE(begins(l[11], "║│player 1 \"Morwen Ashby\"")) << l[11];
  EXPECT_EQ(l[12], "║│" + std::string(76, ' ') + "││");
  // The item refers to spell 7 now.
  const auto spell7 = screen(kSpells + "G8\r" + kF7);
  EXPECT_NE(spell7[1].find("Rot Touch"), std::string::npos) << spell7[1];
  bool listed = false;
  for (const std::string& line : spell7) listed = listed || begins(line, "║│item 20 \"Bundle of Herbs\": CAST SPELL #");
  EXPECT_TRUE(listed);
  EXPECT_EQ(screen(saved + kEsc + "Q" + kEsc, 0).back(), "Thanks for using Grimvale Editor 98!");
}

TEST_F(GveditFindTest, SearchFromTheMenuListsWhatItFindsAndOpensIt) {
  const auto l = screen("/herb\r");
  EXPECT_TRUE(begins(l[9], " ╒══ Found 4: herb ═══")) << l[9];
  EXPECT_TRUE(begins(l[10], " │class 2 \"Hedge Witch\": NOVICE TITLE   ")) << l[10];
  EXPECT_TRUE(begins(l[11], " │room 7 \"Mother Nettle's Cottage\": DESCRIPTION 1   ")) << l[11];
  EXPECT_TRUE(begins(l[12], " │item 20 \"Bundle of Herbs\": NAME   ")) << l[12];
  EXPECT_TRUE(begins(l[13], " │player 1 \"Morwen Ashby\": TITLE   ")) << l[13];
  const auto room = screen("/herb\r" + kDown + kRight);
  EXPECT_NE(room[1].find("Mother Nettle's Cottage"), std::string::npos) << room[1];
  EXPECT_TRUE(screen("/herb\r" + kDown + kRight + "Q") == l);
  const auto menu = screen("/herb\r" + kEsc);
  EXPECT_EQ(menu[8], std::string(28, ' ') + "║    Edit Actions    │");
  EXPECT_EQ(menu.size(), 22u);
}

TEST_F(GveditFindTest, AQueryThatIsNoneOrFindsNothingKeepsTheLineOpenWithTheReason) {
  const auto bad = screen("/PRICEY > 3\r");
  EXPECT_EQ(bad[22], " No field named PRICEY");
  EXPECT_TRUE(begins(bad[23], " ┤PRICEY > 3  ")) << bad[23];
  const auto nothing = screen("/xyzzy\r");
  EXPECT_EQ(nothing[22], " Nothing found: xyzzy");
  // The line kept is the line edited: rubbed out and typed anew, it finds.
  const auto mended = screen("/PRICEY > 3\r" + std::string(10, '\x7f') + "herb\r");
  EXPECT_TRUE(begins(mended[9], " ╒══ Found 4: herb ")) << mended[9];
  // Esc leaves the line for the menu.
  EXPECT_EQ(screen("/PRICEY > 3\r" + kEsc + kEsc, 0).back(), "Thanks for using Grimvale Editor 98!");
}

TEST_F(GveditFindTest, SearchInARecordEditorOpensTheRecordOnItsField) {
  const auto l = screen(kOpenItems + "/items: PRICE > 40\r");
  EXPECT_TRUE(begins(l[9], "║╒══ Found 3: items: PRICE > 40 ")) << l[9];
  EXPECT_TRUE(begins(l[10], "║│item 12 \"Bone Key\": PRICE = 60   ")) << l[10];
  const auto item = screen(kOpenItems + "/items: PRICE > 40\r" + kDown + kRight);
  EXPECT_NE(item[1].find("Scroll of Warding"), std::string::npos) << item[1];
  EXPECT_TRUE(begins(item[8], "║PRICE             :50 ")) << item[8];
}

// A texts record opened from a box fits the texts layout to itself, an item
// takes the character base 0: the texts editor left for them gets its own back.
TEST_F(GveditFindTest, TheEditorABoxOpensFromGetsItsLayoutAndCharacterBaseBack) {
  const std::string texts = std::string(kDown + kDown + kDown + kDown + kDown + kDown + kDown + kDown + kDown) + kRight;
  const auto first = screen(texts);
  ASSERT_NE(first[1].find("Notice to all"), std::string::npos) << first[1];
  const auto short_text = screen(texts + "/texts: turn back\r" + kRight);
  EXPECT_NE(short_text[1].find("Turn back."), std::string::npos) << short_text[1];
  EXPECT_TRUE(short_text != first);
  EXPECT_TRUE(screen(texts + "/texts: turn back\r" + kRight + "Q" + kEsc) == first);
  EXPECT_TRUE(screen(texts + "/items: PRICE > 40\r" + kRight + "Q" + kEsc) == first);
}

// A record opened from a box can open others from its own boxes, as many as
// the screens may stack; then the box says to leave one.
TEST_F(GveditFindTest, RecordsOpenedOneInsideAnotherStopAtALimit) {
  std::string text = gvtest::run_built(dir_.path(), "gvdump", "", {"--kind", "messages", "--block", "3"}).out;
  const size_t at = text.find("NEXT MSG # = 0");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 14, "NEXT MSG # = 1");  // message 1 refers to itself
  ASSERT_EQ(gvtest::run_built(dir_.path(), "gvload", text).code, 0);
  std::string keys = kDown + kDown + kDown + kRight;
  for (int i = 0; i < 17; ++i) keys += kF7 + kRight;
  const auto l = screen(keys);
  EXPECT_TRUE(begins(l[19], "║└─ Too many records open: leave one first ─")) << l[19];
  EXPECT_TRUE(begins(l[10], "║│message 1 \"Hollowmere Welcome\": NEXT MSG #")) << l[10];
}

}  // namespace
