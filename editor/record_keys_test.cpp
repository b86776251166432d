// The record editors: the keys, the look-up by name (F3, F2's picker) and F6's names.
#include <gtest/gtest.h>

#include "editor/record_editor_fixture.h"

namespace {

using namespace editor_test;

// ---- keys ----

TEST_F(ItemWorld, EscAndQLeave) {
  // Each pass queues one key and calls the editor directly. The return of the call shows the key
  // left the editor, and the empty queue shows it was read.
  for (int key : {27, int{'Q'}, int{'q'}}) {
    gvtest::type_key(static_cast<uint8_t>(key));
    editor::edit_records(type::Items);
    EXPECT_EQ(platform::keys_waiting(), 0u);
  }
}

TEST_F(ItemWorld, KeysThatDoNothing) {
  // The empty queue checked below proves these keys were read and ignored, not left waiting.
  keys({X + scan::F6, X + scan::F7, X + scan::F9, X + scan::Ins, 'x', 13, X + scan::F5});  // F5 on a number
  items();
  EXPECT_EQ(header(), "Block 1    Dagger");
  EXPECT_EQ(platform::keys_waiting(), 0u);
}

TEST_F(ItemWorld, F2AndSpaceEditTheWorkingCopyOnly) {
  // Fields are listed from row 4 down, so three Downs from the first field reach COST on row 7.
  keys({X + scan::Down, X + scan::Down, X + scan::Down, X + scan::F2, '1', '2', '3', 13});
  keys({X + scan::Down, ' ', '7', 13});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 7, 22), "COST              :123");
  EXPECT_EQ(gvtest::screen_text_at(2, 8, 20), "WEIGHT            :7");
  // The s suffix keeps the zero bytes; a plain literal would be cut at the first one.
  EXPECT_EQ(on_disk(4, 35, 5), "\x00\x00\x00\x00\x00"s);  // not saved
}

TEST_F(ItemWorld, F4AsksEvenForALookUpField) {
  // F2 on this field opens the spell picker; F4 takes a typed number instead, so no name list is
  // needed.
  keys({X + scan::Down, X + scan::Down, X + scan::F4, '4', '2', 13});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 6, 21), "SPELL #           :42");
}

TEST_F(ItemWorld, FieldOutsideTheBlockIsNeverChanged) {
  // End goes to the eighth field and two Ups to the sixth, BROKEN, on row 9. F8 then saves, so a
  // stray change would reach the disk too.
  keys({X + scan::End, X + scan::Up, X + scan::Up, X + scan::F2, '5', 13, X + scan::F8, 'x'});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 9, 20), "BROKEN            : ");
  // These are the last four bytes of the 2048-byte block, where a value cut off at the block's end
  // would show.
  EXPECT_EQ(on_disk(4, 2044, 4), std::string(4, '\0'));
}

TEST_F(ItemWorld, F5OpensTheLineEditorOnTextFields) {
  // Typing replaces characters instead of inserting: "The " covers "Dagg" and leaves "er". F2
  // stores the line.
  keys({X + scan::Down, X + scan::F5, 'T', 'h', 'e', ' ', X + scan::F2});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 5, 26), "NAME              :The er ");
}

TEST_F(ItemWorld, MovingDropsUnsavedChanges) {
  // Right and Left read the block afresh, so F8 saves the old 0 and not the typed 9.
  keys({X + scan::Down, X + scan::Down, X + scan::F4, '9', 13, X + scan::Right, X + scan::Left, X + scan::F8, 'x'});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 6, 20), "SPELL #           :0");
  EXPECT_EQ(on_disk(4, 33, 2), "\x00\x00"s);
}

TEST_F(ItemWorld, ARefusedMoveAlsoReloadsTheBlock) {
  // The first record has none before it, so Left stays put, yet the typed 9 is lost.
  keys({X + scan::Down, X + scan::Down, X + scan::F4, '9', 13, X + scan::Left});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 6, 20), "SPELL #           :0") << gvtest::screen_dump();
}

// ---- look-up by name ----

TEST_F(ItemWorld, F3JumpsToTheRecordChosenByName) {
  // An entry holds a name, a block and a record number. F3 goes by the block: Short sword is in
  // block 5.
  write_list(5, {{"Axe", 7, 3}, {"Dagger", 4, 1}, {"Mace", 11, 4}, {"Short sword", 5, 2}});
  // The picker opens on the present record (Dagger); Down, Down: Short sword.
  keys({X + scan::F3, X + scan::Down, X + scan::Down, X + scan::Right});
  items();
  EXPECT_EQ(header(), "Block 2    Short sword");
  EXPECT_EQ(row(12), "║" + std::string(78, ' ') + "│");  // the picker box is gone
}

TEST_F(ItemWorld, F3CancelStaysAndABlockOutsideTheFileIsNotFollowed) {
  // Block 900 lies past the end of the file, so choosing Ghost must leave Dagger shown.
  write_list(5, {{"Dagger", 4, 1}, {"Ghost", 900, 9}});
  keys({X + scan::F3, X + scan::Down, 27});
  keys({X + scan::F3, 'G', X + scan::Right});
  items();
  EXPECT_EQ(header(), "Block 1    Dagger");
}

TEST_F(ItemWorld, F3WithoutAListSaysSoAndStays) {
  keys({X + scan::F4, '7', 13, X + scan::F3, 'x'});
  items();
  EXPECT_EQ(header(), "Block 1    Dagger");
  EXPECT_EQ(gvtest::screen_text_at(21, 4, 1), "7");  // the working copy is kept
}

TEST_F(ItemWorld, F2OnASpellFieldPicksBySpellName) {
  write_list(6, {{"Blink", 20, 2}, {"Cure light", 21, 7}, {"Fireball", 22, 12}});
  // F jumps to Fireball and Right takes it. The field gets the record number 12, not the block 22.
  keys({X + scan::Down, X + scan::Down, X + scan::F2, 'F', X + scan::Right});
  items();
  EXPECT_EQ(gvtest::screen_text_at(2, 6, 21), "SPELL #           :12");
}

// ---- F6: names beside references ----

TEST_F(ItemWorld, F6ShowsTheReferredRecordsNameUntilPressedAgain) {
  u.block(12)[11] = 2;  // the spell at block 12 is spell 2, Blink
  u.set_name(12, 13, "Blink");
  write();
  // The padding fills the 78 columns inside the frame. It counts bytes, so the text must be plain
  // ASCII and no longer than 78.
  auto shown = [](std::string text) { return "║" + text + std::string(78 - text.size(), ' ') + "│"; };
  std::string plain, named, dangling, off;
  keys({X + scan::Right});
  // A step runs once the queued keys are used up; it checks the screen and queues the keys that
  // lead to the next step.
  items({[&] {
           plain = row(6);
           keys({X + scan::F6});
         },
         [&] {
           named = row(6);
           EXPECT_EQ(gvtest::cell_fg(21, 6), 3);   // the value in the list's colour
           EXPECT_EQ(gvtest::cell_fg(24, 6), 10);  // the name in its own
           EXPECT_EQ(row(5), shown("NAME              :Short sword"));
           u.block(12)[11] = 3;  // saved elsewhere: spell 2 is gone once the names are read again
           write();
           // The first F6 turns the names off, the second turns them on and reads them again.
           // Block 12 now holds spell 3, so the reference to 2 finds nothing.
           keys({X + scan::F6, X + scan::F6});
         },
         [&] {
           dangling = row(6);
           keys({X + scan::F6});
         },
         [&] { off = row(6); }});
  EXPECT_EQ(plain, shown("SPELL #           :2"));
  EXPECT_EQ(named, shown("SPELL #           :2  -> spell 2 \"Blink\""));
  EXPECT_EQ(dangling, shown("SPELL #           :2  -> no spell 2"));
  EXPECT_EQ(off, plain);
}

}  // namespace
