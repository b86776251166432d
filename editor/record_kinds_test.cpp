// The record editors: the texts editor and the player editor.
#include <gtest/gtest.h>

#include "editor/record_editor_fixture.h"

namespace {

using namespace editor_test;

// ---- texts ----

class TextsWorld : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    std::vector<Descriptor> t = {{"TEXT NUMBER", 12, 2}, {"TITLE", 14, 9}};
    // Positions count from 1, so piece 3 at 23 is byte 22 of the block. Piece 43 starts at 23 + 50
    // * 40 = 2023 and would run past the 2048-byte block, but loading a text trims the layout to
    // its length.
    for (int k = 3; k <= 43; ++k) t.push_back({"TEXT", static_cast<uint16_t>(23 + 50 * (k - 3)), 50});
    set_layout(fields::kTextsType, t);
    // Two blank blocks put the first text in block 3, which must match the type index entry set
    // below.
    u.add_blanks(2);
    int32_t b = u.add_record(type::Texts, 1);  // 3
    u.set_text_name(b, 13, "Intro");
    text_ = std::string(120, 'a');
    text_[10] = '\x0A';  // a line break
    u.set_text_name(b, 22, text_);
    b = u.add_record(type::Texts, 2);  // 4
    u.set_text_name(b, 13, "Empty");
    updfile::type_index().entry[fields::kTextsType] = 3;
    write();
  }
  std::string text_;
};

TEST_F(TextsWorld, TextLayoutFollowsEachTextLoaded) {
  keys({});
  run_steps(editor::edit_texts, {[] {
                                   EXPECT_EQ(header(), "Block 1    Intro");
                                   // The 120 characters make pieces of 50, 50 and 20; with the
                                   // number and the title that is five fields.
                                   EXPECT_EQ(fields::field_count(editor::open_layout(9)), 5);
                                   // The last piece is its 20 characters plus two more bytes; an
                                   // empty text therefore still has a piece of width 2.
                                   EXPECT_EQ(fields::descriptor(editor::open_layout(9), 5).width, 22);
                                   EXPECT_EQ(gvtest::screen_text_at(2, 6, 30), "TEXT              :aaaaaaaaaa·");
                                   EXPECT_EQ(gvtest::screen_text_at(2, 8, 40),
                                             "TEXT              :" + std::string(20, 'a') + " ");
                                   // Row 9 would hold a sixth field, so it must stay blank.
                                   EXPECT_EQ(gvtest::screen_text_at(2, 9, 1), " ");
                                   gvtest::type_extended(scan::Right);
                                 },
                                 [] {
                                   EXPECT_EQ(header(), "Block 2    Empty");
                                   EXPECT_EQ(fields::field_count(editor::open_layout(9)), 3);
                                   EXPECT_EQ(fields::descriptor(editor::open_layout(9), 3).width, 2);
                                   // Row 7 held the second piece of Intro. It must be cleared when
                                   // a shorter layout follows.
                                   EXPECT_EQ(gvtest::screen_text_at(2, 7, 1), " ");
                                 }});
}

TEST_F(TextsWorld, ExtractWritesThePiecesAndF4DoesNothing) {
  // Had F4 opened a prompt, it would have swallowed the keys after it and T1 would not be written.
  // The x dismisses the message and Esc leaves.
  keys({X + scan::F4, X + scan::F10, 'T', '1', 13, 'x', 27});
  EXPECT_TRUE(run_steps(editor::edit_texts));
  std::string piece = text_.substr(0, 50);
  // The line break is written as the code page 437 middle dot, so a piece stays on one line of the
  // extract.
  piece[10] = '\xFA';
  EXPECT_EQ(gvtest::read_file("T1"),
            "1\r\nIntro\r\n" + piece + "\r\n" + std::string(50, 'a') + "\r\n" + std::string(20, 'a') + "\r\n");
}

TEST_F(TextsWorld, InsertSpaceThroughTheLineEditor) {
  // F5 on the first piece, Ins at the start, store: the text grows by one.
  // Ins changes the block itself: Esc leaves the line editor with the gap.
  keys({X + scan::Down, X + scan::Down, X + scan::F5, X + scan::Ins, 27, X + scan::F8, 'x', 27});
  EXPECT_TRUE(run_steps(editor::edit_texts));
  // Block 3 is Intro, the first record after the two blanks.
  const updfile::Block b = gvtest::read_file_block(updfile::kUpdateFile, 3);
  EXPECT_EQ(b[22], ' ');
  // Text is stored with 32 added to each character, so the old first letter, now one byte further
  // on, is 97 + 32 = 129. The gap before it is a bare 32.
  EXPECT_EQ(b[23], 'a' + 32);
  // Counted from 1, the text starts at 23; with 121 characters its end mark moves from 143 to 144.
  EXPECT_EQ(fields::text_terminator(b), 144);
}

// ---- players ----

class PlayerWorld : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    set_layout(updfile::kPlayerKind, {{"PLAYER NUMBER", 12, 2}, {"NAME", 14, 20}, {"RACE", 40, 2}, {"TYPE", 42, 1}});
    // Player records start at block 5, so four blanks come first.
    u.add_blanks(4);
    int32_t b = u.add_record(type::Items, 1);  // 5: the type byte means nothing here
    u.set_name(b, 13, "Bob");
    // This blank between the two players is what Right and Left have to skip.
    u.add_blank();           // 6
    b = u.add_record(0, 2);  // 7
    u.set_name(b, 13, "Alice");
    u.add_blanks(2);
    write(updfile::kPlayerFile);
    // A fresh builder keeps the player blocks out of the update file, which gets three blanks of
    // its own.
    u = gvtest::UpdateFileBuilder{};
    u.add_blanks(3);
    write();
  }
  bool players(std::vector<std::function<void()>> steps = {}) {
    return run_steps(editor::edit_players, std::move(steps));
  }
};

TEST_F(PlayerWorld, StartsAtBlockFiveAndAcceptsAnyRecordStart) {
  keys({});
  players({[] {
             EXPECT_EQ(header(), "Block 1    Bob");
             gvtest::type_extended(scan::Right);
           },
           [] {
             // The header counts blocks from the first player block, blanks included: block 7
             // gives 7 - 5 + 1 = 3, although this is player 2.
             EXPECT_EQ(header(), "Block 3    Alice");
             gvtest::type_extended(scan::Left);
           },
           [] {
             EXPECT_EQ(header(), "Block 1    Bob");
             gvtest::type_extended(scan::Left);  // block 4 is no record start: stays
           },
           [] { EXPECT_EQ(header(), "Block 1    Bob"); }});
}

TEST_F(PlayerWorld, F10DoesNothingAndTypeIsNoLookUp) {
  write_list(1, {{"Dwarf", 3, 4}, {"Elf", 4, 5}});
  // End reaches TYPE, the last of the four fields, on row 7. One Up from there is RACE.
  keys({X + scan::F10, X + scan::End, X + scan::F2, '3', 13});  // TYPE: a value, no picker
  keys({X + scan::Up, X + scan::F2, 'E', X + scan::Right});     // RACE: the races list
  players({[] {
    EXPECT_EQ(gvtest::screen_text_at(2, 7, 20), "TYPE              :3");
    EXPECT_EQ(gvtest::screen_text_at(2, 6, 20), "RACE              :5");
  }});
  // The iterator leaves out the dot entries, so an extract file would raise the count to five.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 4);  // no extract file
}

TEST_F(PlayerWorld, F3OpensList11AndSaveWritesThePlayerFile) {
  // Alice's entry names block 7, the block read back after the save.
  write_list(11, {{"Alice", 7, 2}, {"Bob", 5, 1}});
  // Taken before the editor runs, to show that F8 here leaves the update file alone.
  const std::string update_before = gvtest::read_file(updfile::kUpdateFile);
  keys({X + scan::F3, 'A', X + scan::Right});
  keys({X + scan::Down, X + scan::F4, 'A', 'l', 'i', 'x', 13, X + scan::F8, 'x', 'q'});
  EXPECT_TRUE(players());
  const updfile::Block b = gvtest::read_file_block(updfile::kPlayerFile, 7);
  // The fifth byte was the last letter of "Alice"; the shorter name must clear it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 13, 5), "Alix\x00"s);
  EXPECT_EQ(gvtest::read_file(updfile::kUpdateFile), update_before);
}

TEST_F(PlayerWorld, F3WithoutList11SaysSoAndStays) {
  // No list is written in this test, so F3 has nothing to open and shows a message until a key is
  // pressed.
  keys({X + scan::F3});
  players({[] {
             EXPECT_NE(gvtest::screen_dump().find("Name list 11 cannot be read"), std::string::npos);
             gvtest::type_key('x');
           },
           [] { EXPECT_EQ(header(), "Block 1    Bob"); }});
}

}  // namespace
