/*
 * Drives the value entry and the field edit with typed keys and checks the bytes left in the
 * block, the screen and the cancel flag. A typical test builds a block with a field at position
 * 101, queues the keys before the call, because the entry reads until it is answered, and then
 * compares the field's raw bytes. The character base and the cancel flag live in the shared editor
 * state, so the fixture resets it before each test. Tests that open a picker write the name list
 * it reads first.
 */
#include "editor/value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "sorter/name_list.h"
#include "terminal/session.h"
#include "testing/harness.h"
#include "testing/term_model.h"

namespace {

using namespace std::string_literals;
using fields::Descriptor;
namespace scan = platform::scan;

constexpr uint16_t kPos = 101;  // byte 100

// Lays the bytes into a zeroed block from a position counted from 1. The caller must keep them
// inside the block, as nothing checks it. Values with a zero byte are passed as ""s literals,
// since a plain literal would end at its first zero.
updfile::Block block_with(std::string_view bytes, uint16_t pos = kPos) {
  updfile::Block b{};
  for (size_t i = 0; i < bytes.size(); ++i) b[pos - 1 + i] = static_cast<uint8_t>(bytes[i]);
  return b;
}

// Returns the raw bytes, zeros included, without a bounds check. Only position and width are used,
// so callers pass any name, and often a greater width to see the bytes after the field as well.
std::string field_bytes(const updfile::Block& b, const fields::Descriptor& d) {
  return std::string(reinterpret_cast<const char*>(b.data()) + d.position - 1, d.width);
}

class Values : public gvtest::FileTest {
 protected:
  void SetUp() override {
    gvtest::FileTest::SetUp();
    // The state is one object for the whole program, so a base of 32 or a set cancel flag would
    // otherwise carry over from the test before.
    editor::editor_state() = editor::EditorState{};
  }
  void base(int b) { editor::editor_state().character_base = b; }
};

// ---- display and edit forms ----

struct FormCase {
  const char* what;
  int base;
  uint8_t width;
  std::string bytes;
  std::string display;  // as bytes of code page 437
  std::string edit;     // text fields only
};

class Forms : public Values, public ::testing::WithParamInterface<FormCase> {};

// The display form of a text ends at its first zero, while the edit form runs over the full width
// and shows each zero as \xFE. Number fields, and widths of 0 and 3, have an empty edit form.
TEST_P(Forms, ShowTheFieldByWidthAndBase) {
  const FormCase& c = GetParam();
  base(c.base);
  const updfile::Block b = block_with(c.bytes);
  const fields::Descriptor d{"F", kPos, c.width};
  EXPECT_EQ(editor::display_form(b, d), c.display) << c.what;
  EXPECT_EQ(editor::edit_form(b, d), c.edit) << c.what;
}

// Numbers are stored low byte first: 40 9C is 0x9C40, 40000, which reads as -25536 in a signed
// 2-byte field. With base 32, bytes above 32 are lowered by 32, so 68 89 2A 41 become H, i, 10 and
// !, and a 10 reached that way shows as the line break \xFA. Bytes of 32 and below stay as they
// are. The literal around the line break is split because the b after \x0A would be read as
// another hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Widths, Forms,
    ::testing::Values(FormCase{"1 byte", 0, 1, "\xC8", "200", ""}, FormCase{"1 byte zero", 0, 1, "\x00"s, "0", ""},
                      FormCase{"2 bytes, signed", 0, 2, "\x40\x9C", "-25536", ""},
                      FormCase{"2 bytes", 0, 2, "\x2C\x01", "300", ""},
                      FormCase{"4 bytes, -5", 0, 4, "\xFB\xFF\xFF\xFF", "-5", ""},
                      FormCase{"4 bytes, 40000", 0, 4, "\x40\x9C\x00\x00"s, "40000", ""},
                      FormCase{"4 bytes, base has no effect", 32, 4, "\x40\x9C\x00\x00"s, "40000", ""},
                      FormCase{"width 3 is empty", 0, 3, "abc", "", ""},
                      FormCase{"width 0 is empty", 0, 0, "abc", "", ""},
                      FormCase{"text stops at zero", 0, 6, "abc\x00 \x00"s, "abc", "abc\xFE \xFE"},
                      FormCase{"text, full width", 0, 5, "abcde", "abcde", "abcde"},
                      FormCase{"base 0 line break", 0, 5,
                               "a\x0A"
                               "b\x00\x00"s,
                               "a\xFA"
                               "b",
                               "a\xFA"
                               "b\xFE\xFE"},
                      FormCase{"base 32 text", 32, 5, "\x68\x89\x2A\x41\x14", "Hi\xFA!\x14", "Hi\xFA!\x14"},
                      FormCase{"base 32: byte 32 and below as themselves", 32, 5, "\x20\x01\x00\x45\x00"s, "\x20\x01",
                               "\x20\x01\xFE%\xFE"},
                      FormCase{"base 32: a stored 10 is the character 10, not a line break", 32, 5,
                               "a\x0A\x2A\x00\x00"s, "A\x0A\xFA", "A\x0A\xFA\xFE\xFE"}),
    [](const auto& param_info) { return gvtest::case_name(param_info.param.what); });

struct BoundsCase {
  uint16_t position;
  uint8_t width;
  bool shown;
};

class FieldBounds : public Values, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(FieldBounds, FieldsOutsideTheBlockShowEmptyAndStayUnchanged) {
  const BoundsCase& c = GetParam();
  updfile::Block b{};
  // A block full of the digit 7 gives every field that lies inside it something to show, and makes
  // a stray write visible in the comparison with the copy.
  b.fill('7');
  const updfile::Block before = b;
  const fields::Descriptor d{"F", c.position, c.width};
  EXPECT_EQ(!editor::display_form(b, d).empty(), c.shown);
  fields::store_number(b, d, 1);
  if (!c.shown) {
    EXPECT_EQ(b, before);
    EXPECT_EQ(editor::edit_form(b, d), "");
    // Nothing is asked and nothing is stored.
    gvtest::type_keys("5\r");
    editor::field_edit(5, b, d, editor::EditMode::AskValue);
    EXPECT_EQ(b, before);
    // Both typed keys are still waiting, which proves that field_edit returned before it opened
    // the entry.
    EXPECT_EQ(platform::keys_waiting(), 2u);
  }
}

// Positions start at 1 and a field may end on byte 2048 at the latest: 2000 with width 49 ends
// there, with width 50 one past it. Position 65535 with width 255 would end at 65789, which wraps
// to 253 in 16 bits, so a check made in that type would take the field for one inside the block.
INSTANTIATE_TEST_SUITE_P(Positions, FieldBounds,
                         ::testing::Values(BoundsCase{0, 2, false}, BoundsCase{1, 2, true}, BoundsCase{2047, 2, true},
                                           BoundsCase{2048, 2, false}, BoundsCase{2045, 4, true},
                                           BoundsCase{2046, 4, false}, BoundsCase{2048, 1, true},
                                           BoundsCase{2000, 49, true}, BoundsCase{2000, 50, false},
                                           BoundsCase{65535, 255, false}),
                         [](const auto& param_info) {
                           return "at_" + std::to_string(param_info.param.position) + "_width_" +
                                  std::to_string(param_info.param.width);
                         });

// ---- stores by width ----

TEST_F(Values, StoreNumberKeepsTheLowBitsOfItsWidth) {
  // The stores build on each other, and the fifth byte stays AA to show that no store runs past
  // its width. 300 is 0x12C and leaves 2C in one byte, 40000 is 0x9C40 and -5 is FB FF FF FF.
  // Width 5 is a text field, so the last call changes nothing.
  updfile::Block b = block_with("\xAA\xAA\xAA\xAA\xAA");
  fields::store_number(b, {"F", kPos, 1}, 300);
  EXPECT_EQ(field_bytes(b, {"F", kPos, 5}), "\x2C\xAA\xAA\xAA\xAA");
  fields::store_number(b, {"F", kPos, 2}, 40000);
  EXPECT_EQ(field_bytes(b, {"F", kPos, 5}), "\x40\x9C\xAA\xAA\xAA");
  fields::store_number(b, {"F", kPos, 4}, -5);
  EXPECT_EQ(field_bytes(b, {"F", kPos, 5}), "\xFB\xFF\xFF\xFF\xAA");
  fields::store_number(b, {"F", kPos, 5}, 7);  // a text field takes no number
  EXPECT_EQ(field_bytes(b, {"F", kPos, 5}), "\xFB\xFF\xFF\xFF\xAA");
}

// ---- value entry ----

TEST_F(Values, ValueEntryDrawsPromptAndBox) {
  gvtest::type_keys("12\r");
  EXPECT_EQ(editor::value_entry(5, editor::kPromptNewValue), "12");
  EXPECT_EQ(gvtest::screen_row_trimmed(23),
            " Enter new value, hit Enter to keep old value, or a space to nullify");
  EXPECT_EQ(gvtest::cell_fg(2, 23), 15);
  // A box of width 5 has its ends in columns 2 and 8, with the answer in columns 3 to 7.
  EXPECT_EQ(gvtest::screen_text_at(2, 24, 7), "┤12   ├");
  EXPECT_EQ(gvtest::cell_fg(2, 24), 9);
  EXPECT_EQ(gvtest::cell_fg(3, 24), 11);
  EXPECT_FALSE(editor::editor_state().cancelled);

  // An empty line and a single space both return an empty string. Only the cancel flag tells them
  // apart: the first keeps the old value, the second empties the field.
  gvtest::type_keys("\r");
  EXPECT_EQ(editor::value_entry(5, editor::kPromptGoto), "");
  EXPECT_TRUE(editor::editor_state().cancelled);
  EXPECT_EQ(gvtest::screen_text_at(2, 23, 21), "Enter block # to goto");

  gvtest::type_keys(" \r");
  EXPECT_EQ(editor::value_entry(12, editor::kPromptExtract), "");
  EXPECT_FALSE(editor::editor_state().cancelled);
  EXPECT_EQ(gvtest::screen_text_at(2, 23, 29), "Enter file name to extract to");
  EXPECT_EQ(gvtest::screen_text_at(2, 24, 14), "┤            ├");
}

// Without colour (NO_COLOR) the field being entered shows in reverse video
// between its brackets, the brackets and the prompt do not.
TEST_F(Values, WithoutColourTheValueEnteredIsReverseVideo) {
  gvtest::type_keys("12\r");
  EXPECT_EQ(editor::value_entry(5, editor::kPromptNewValue), "12");
  const gvtest::TermModel term = gvtest::render_video({platform::ColourMode::None});
  // The terminal model counts rows and columns from 0, so screen row 24 is 23 and columns 3 to 7
  // are 2 to 6. The two blanks after 12 are in reverse video as well, because the whole box is
  // highlighted and not only the typed text.
  for (int c = 3; c <= 7; ++c) EXPECT_TRUE(term.at(23, c - 1).reverse) << "column " << c;
  EXPECT_FALSE(term.at(23, 1).reverse);  // the brackets
  EXPECT_FALSE(term.at(23, 7).reverse);
  EXPECT_FALSE(term.at(22, 1).reverse);  // the prompt
  EXPECT_EQ(term.row_text(23), " \u2524" "12   \u251C");
}

TEST_F(Values, AWideValueEntryStaysOnRow24) {
  // Columns 2 to 80 hold the box; a wider answer scrolls through a window
  // with the line editor's marks at its ends.
  const std::string typed = std::string(100, 'a') + "|" + std::string(49, 'b');
  gvtest::type_keys(typed + "\r");
  // A marker on the row above the prompt: had the box run past row 24 and scrolled the screen, it
  // would no longer be on row 22. The bar in the typed text checks that the window writes it
  // literally and does not take it as a colour code.
  platform::goto_xy(1, 22);
  platform::write_bytes("row 22");
  EXPECT_EQ(editor::value_entry(199, editor::kPromptNewValue), typed);
  EXPECT_EQ(gvtest::screen_row_trimmed(22), "row 22");  // nothing scrolled
  EXPECT_EQ(gvtest::screen_row_trimmed(23),
            " Enter new value, hit Enter to keep old value, or a space to nullify");
  EXPECT_EQ(gvtest::screen_row_trimmed(25), "");
  // 150 typed: the window shows characters 75 to 150 and the cursor after them.
  EXPECT_EQ(gvtest::screen_row(24), " \u25c4" + std::string(26, 'a') + "|" + std::string(49, 'b') + " \u25ba");
  EXPECT_EQ(gvtest::cell_fg(2, 24), 9);
  EXPECT_EQ(gvtest::cell_fg(3, 24), 11);
  EXPECT_EQ(gvtest::cell_fg(80, 24), 9);
  // The window starts at 150 + 2 - 77 = 75, so the place after the last character is column 3 +
  // 150 + 1 - 75 = 79, the last one inside the box. The right end is a pointer because 151, the
  // last position in view, is below the width of 199.
  EXPECT_EQ(platform::where_x(), 79);
  EXPECT_EQ(platform::where_y(), 24);
}

TEST_F(Values, AWideValueEntryShowsBothEndsOfTheBox) {
  struct Case {
    int width;
    std::string typed;
    std::string row24;  // columns 1 to 80
  };
  // With width 78 and two characters the window covers 1 to 77, one short of the width, hence the
  // right pointer. With 78 characters it starts at 3 and ends at 79, past the width, so only the
  // left end is a pointer. In the last case 80 characters start the window at 5, and four
  // backspaces leave 76, which brings it back to 1.
  const Case cases[] = {
      // The widest box that fits is drawn whole, as for any other width.
      {77, "xy\r", " \u2524xy" + std::string(75, ' ') + "\u251c"},
      // One more: the window, with room to the right.
      {78, "xy\r", " \u2524xy" + std::string(75, ' ') + "\u25ba"},
      {78, std::string(78, 'q') + "\r", " \u25c4" + std::string(76, 'q') + " \u251c"},
      // Backspace takes the window back.
      {90, std::string(80, 'q') + "\b\b\b\b\r", " \u2524" + std::string(76, 'q') + " \u25ba"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    gvtest::reset_platform();
    gvtest::type_keys(c.typed);
    editor::value_entry(c.width, editor::kPromptNewValue);
    EXPECT_EQ(gvtest::screen_row(24), c.row24);
    EXPECT_EQ(gvtest::screen_row_trimmed(25), "");
  }
}

// ---- field edit without look-ups ----

struct EditCase {
  const char* what;
  uint8_t width;
  std::string before;
  std::string typed;
  std::string after;
  // Whether the cancel flag is set afterwards, which is what separates a kept value from one that
  // was answered.
  bool cancelled;
};

class FieldEdit : public Values, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEdit, StoresTheAnswerByWidth) {
  const EditCase& c = GetParam();
  updfile::Block b = block_with(c.before);
  const fields::Descriptor d{"VALUE", kPos, c.width};
  gvtest::type_keys(c.typed);
  // LookUp mode is used although no list belongs to the name VALUE, so the edit has to fall
  // through to the typed entry.
  editor::field_edit(5, b, d, editor::EditMode::LookUp);
  EXPECT_EQ(field_bytes(b, d), c.after) << c.what;
  EXPECT_EQ(editor::editor_state().cancelled, c.cancelled) << c.what;
  // Each typed key must have been read, also those that correct a refused answer.
  EXPECT_EQ(platform::keys_waiting(), 0u) << c.what;
}

// A refused answer stays in the box, so 300 takes three backspaces before 25 (0x19) can be typed.
// Boxes cut what is too long: 1234 becomes 123 (0x7B) in three columns, and -32768 becomes -3276
// (0xF334) in five. A text gets width - 1 columns and is stored with a zero after it, blanks up to
// the last byte and a zero there, so abc in 6 bytes is abc, 0, blank, 0. The 0 and H in the last
// two cases are one extended key, dropped as a pair.
INSTANTIATE_TEST_SUITE_P(
    Answers, FieldEdit,
    ::testing::Values(
        EditCase{"1 byte refuses 300 then takes 25", 1, "\x05", "300\r\b\b\b25\r", "\x19", false},
        EditCase{"1 byte box holds 3", 1, "\x05", "1234\r", "\x7B", false},
        EditCase{"2 bytes refuse 40000 and Esc cancels", 2, "\x07\x00"s, "40000\r\x1b", "\x07\x00"s, true},
        EditCase{"2 bytes take 32767", 2, "\x00\x00"s, "32767\r", "\xFF\x7F", false},
        EditCase{"2 bytes box holds 5", 2, "\x00\x00"s, "-32768\r", "\x34\xF3", false},  // -3276
        EditCase{"2 bytes hexadecimal", 2, "\x00\x00"s, "$1F\r", "\x1F\x00"s, false},
        EditCase{"4 bytes -5", 4, "\x00\x00\x00\x00"s, "-5\r", "\xFB\xFF\xFF\xFF", false},
        EditCase{"4 bytes 40000", 4, "\x00\x00\x00\x00"s, "40000\r", "\x40\x9C\x00\x00"s, false},
        EditCase{"letter O is refused and corrected", 2, "\x09\x09", "1O\r\b0\r", "\x0A\x00"s, false},
        EditCase{"spaces around a number", 2, "\x09\x09", " 12 \r", "\x0C\x00"s, false},
        EditCase{"two spaces are no number", 2, "\x09\x09", "  \r\x1b", "\x09\x09", true},
        EditCase{"enter keeps the value", 2, "\x09\x09", "\r", "\x09\x09", true},
        EditCase{"a space nullifies a number", 4, "\x09\x09\x09\x09", " \r", "\x00\x00\x00\x00"s, false},
        EditCase{"text abc", 6, "zzzzzz", "abc\r", "abc\x00 \x00"s, false},
        EditCase{"text box holds w - 1", 6, "zzzzzz", "abcdefg\r", "abcde\x00"s, false},
        EditCase{"a space empties a text", 6, "zzzzzz", " \r", "\x00    \x00"s, false},
        EditCase{"enter keeps the text", 6, "zzzzzz", "\r", "zzzzzz", true},
        EditCase{"Esc keeps the value", 1, "\x06", "12\x1b", "\x06", true},
        EditCase{"Esc keeps the text", 6, "zzzzzz", "ab\x1b", "zzzzzz", true},
        EditCase{"an extended key is no part of a number", 2, "\x09\x09", "1\0H2\r"s, "\x0C\x00"s, false},
        EditCase{"an extended key is no part of a text", 7, "zzzzzzz", "ab\0Hcd\r"s, "abcd\x00 \x00"s, false}),
    [](const auto& param_info) { return gvtest::case_name(param_info.param.what); });

TEST_F(Values, ARefusedAnswerSaysWhyAndKeepsTheTypedText) {
  updfile::Block b = block_with("\x05");
  // The name is padded with blanks as in a layout, and the message is expected without them.
  const fields::Descriptor d{"LEVEL             ", kPos, 1};
  gvtest::type_keys("300\r");
  // Esc ends the entry after the refusal, and neither the reason on row 23 nor the typed 300 in
  // the box is wiped by it.
  gvtest::type_keys("\x1b");
  editor::field_edit(5, b, d, editor::EditMode::AskValue);
  EXPECT_EQ(gvtest::screen_row_trimmed(23), " 300 does not fit LEVEL (0 to 255)");
  EXPECT_EQ(gvtest::screen_row_trimmed(24), " \u2524300\u251c");
  EXPECT_EQ(field_bytes(b, d), "\x05");
}

// The box of a 7-byte text takes 6 characters: the typed A and the first five of the paste, with
// the last byte kept for the zero. The rest of the paste and its end mark must still be read, or
// they would act as keys later.
TEST_F(Values, APasteInTheValueEntryIsTextCutToTheBox) {
  updfile::Block b = block_with("zzzzzzz");
  const fields::Descriptor d{"NAME", kPos, 7};
  gvtest::type_keys("A");
  gvtest::type_extended(scan::PasteBegin);
  gvtest::type_keys("Old Blade");
  gvtest::type_extended(scan::PasteEnd);
  gvtest::type_keys("\r");
  editor::field_edit(5, b, d, editor::EditMode::AskValue);
  EXPECT_EQ(field_bytes(b, d), "AOld B\x00"s);
  EXPECT_EQ(platform::keys_waiting(), 0u);
}

// The paste holds a letter, an Esc and an extended Down, each of which would do something as a
// key. Without Pastes::Taken, read_editor_key reads on to the end mark, drops it all and returns
// the x typed after it.
TEST_F(Values, APasteIsNoKeyWhereNoLineIsTyped) {
  gvtest::type_extended(scan::PasteBegin);
  gvtest::type_keys("q\x1b");
  gvtest::type_extended(scan::Down);
  gvtest::type_extended(scan::PasteEnd);
  gvtest::type_keys("x");
  const editor::Key k = editor::read_editor_key();
  EXPECT_FALSE(k.extended);
  EXPECT_EQ(k.code, 'x');
  // A typed line takes it whole.
  gvtest::type_extended(scan::PasteBegin);
  gvtest::type_keys("ab");
  gvtest::type_extended(scan::PasteEnd);
  const editor::Key p = editor::read_editor_key(editor::Pastes::Taken);
  EXPECT_TRUE(p.pasted);
  EXPECT_EQ(p.text, "ab");
}

TEST_F(Values, TheCursorShowsWhereTheTypingGoes) {
  // The cursor is hidden first, so that finding it shown afterwards can only be the entry's doing.
  terminal::hide_cursor();
  // No Enter is typed: the entry runs out of keys, and the ProgramEnd exception that follows
  // leaves the screen as it is in the middle of an entry. The cursor is then at column 3 + 2 = 5,
  // after the two digits.
  gvtest::type_keys("12");
  try {
    editor::value_entry(5, editor::kPromptGoto);
    FAIL() << "the entry ended";
  } catch (const platform::ProgramEnd&) {
  }
  EXPECT_TRUE(platform::cursor_shown());
  EXPECT_EQ(platform::where_x(), 5);
  EXPECT_EQ(platform::where_y(), 24);
  // The second entry is answered, and a finished entry must hide the cursor again.
  gvtest::type_keys("\r");
  editor::value_entry(5, editor::kPromptGoto);
  EXPECT_FALSE(platform::cursor_shown());
}

// Base 32 changes how bytes are shown, not how a typed text is stored: H and i go in as typed and
// are not raised by 32.
TEST_F(Values, TextStoreIgnoresTheCharacterBase) {
  base(32);
  updfile::Block b{};
  gvtest::type_keys("Hi\r");
  editor::field_edit(9, b, {"TITLE", kPos, 5}, editor::EditMode::AskValue);
  EXPECT_EQ(field_bytes(b, {"T", kPos, 5}), "Hi\x00 \x00"s);
}

// The same field name opens a picker in LookUp mode, as the tests below show. With AskValue the
// names are not consulted, and the typed 77 (0x4D) is stored.
TEST_F(Values, ModeZeroAsksEvenForALookUpName) {
  updfile::Block b{};
  gvtest::type_keys("77\r");
  editor::field_edit(5, b, {"SPELL #", kPos, 2}, editor::EditMode::AskValue);
  EXPECT_EQ(field_bytes(b, {"S", kPos, 2}), "\x4D\x00"s);
}

// ---- field edit with look-ups ----

void write_list(int n, const std::vector<std::pair<std::string, int16_t>>& entries) {
  // Writes a whole list for a picker to read. The block numbers simply count up from 10 to fill
  // the entries; the number beside each name is what the tests expect to be stored.
  sorter::ListWriter w = sorter::begin_list(n);
  int block = 10;
  for (const auto& [name, number] : entries) sorter::write_entry(w, name, static_cast<uint16_t>(block++), number);
  sorter::finish_list(w);
}

struct LookupStoreCase {
  const char* what;
  uint8_t width;
  int16_t chosen;
  // One byte longer than the field, so that a store which is too wide is caught.
  std::string after;  // the field and the byte after it
};

class LookupStore : public Values, public ::testing::WithParamInterface<LookupStoreCase> {};

TEST_P(LookupStore, StoresTheAnswerInTheFieldsOwnWidth) {
  const LookupStoreCase& c = GetParam();
  write_list(6, {{"Fireball", c.chosen}});
  updfile::Block b = block_with("\xAA\xAA\xAA\xAA\xAA\xAA\xAA");
  // F goes to Fireball and Right chooses it.
  gvtest::type_key('F');
  gvtest::type_extended(scan::Right);
  editor::field_edit(5, b, {"SPELL #", kPos, c.width}, editor::EditMode::LookUp);
  EXPECT_EQ(field_bytes(b, {"F", kPos, static_cast<uint8_t>(c.after.size())}), c.after) << c.what;
}

// 300 is 0x012C: two bytes take 2C 01, one byte only the low 2C. Four bytes take the number with
// its sign, so -1 fills all of them with FF. A text field gets the 16 bits in its first two bytes
// and keeps its other four.
INSTANTIATE_TEST_SUITE_P(
    Widths, LookupStore,
    ::testing::Values(LookupStoreCase{"2 bytes", 2, 300, "\x2C\x01\xAA"},
                      LookupStoreCase{"1 byte: low 8 bits, next field untouched", 1, 300, "\x2C\xAA"},
                      LookupStoreCase{"4 bytes: all 32 bits", 4, 7, "\x07\x00\x00\x00\xAA"s},
                      LookupStoreCase{"4 bytes: -1 as 32 bits", 4, -1, "\xFF\xFF\xFF\xFF\xAA"},
                      LookupStoreCase{"text: 16 bits in its first bytes", 6, 300, "\x2C\x01\xAA\xAA\xAA\xAA\xAA"}),
    [](const auto& param_info) { return gvtest::case_name(param_info.param.what); });

// The picker opens on Blink, the field's present 2, and Down goes to Cure. Had it opened on Acid,
// the same keys would have chosen 2 and left the field as it was.
TEST_F(Values, LookupStartsOnThePresentValue) {
  write_list(6, {{"Acid", 1}, {"Blink", 2}, {"Cure", 3}});
  updfile::Block b = block_with("\x02\x00"s);
  gvtest::type_extended(scan::Down);
  gvtest::type_extended(scan::Right);
  editor::field_edit(5, b, {"SPELL #", kPos, 2}, editor::EditMode::LookUp);
  EXPECT_EQ(field_bytes(b, {"F", kPos, 2}), "\x03\x00"s);
}

TEST_F(Values, CancelledLookupKeepsTheField) {
  // 70000 does not fit the picker's 16 bits; a cancel must not cut it.
  write_list(6, {{"Acid", 1}});
  // These bytes are 70000, 0x11170. Its low 16 bits are 4464, which is what the field would hold
  // if the cancelled picker's answer were stored.
  updfile::Block b = block_with("\x70\x11\x01\x00"s);
  gvtest::type_key(27);
  editor::field_edit(5, b, {"SPELL #", kPos, 4}, editor::EditMode::LookUp);
  EXPECT_EQ(field_bytes(b, {"F", kPos, 4}), "\x70\x11\x01\x00"s);

  // A text field whose name asks for a look-up keeps its text.
  updfile::Block t = block_with("Named\x00"s);
  // Left leaves the picker without a choice, as Esc does above.
  gvtest::type_extended(scan::Left);
  editor::field_edit(5, t, {"SPELL # NAME", kPos, 6}, editor::EditMode::LookUp);
  EXPECT_EQ(field_bytes(t, {"F", kPos, 6}), "Named\x00"s);
}

TEST_F(Values, TwoMatchingKindsOpenTwoPickersAndTheLastCounts) {
  write_list(5, {{"Axe", 11}, {"Bow", 12}});
  updfile::Block b{};
  // Each picker gets a letter and a Right. field_edit keeps only the result of the last one, so
  // Axe from the first is dropped and Bow's 12 (0x0C) is stored.
  gvtest::type_key('A');
  gvtest::type_extended(scan::Right);
  gvtest::type_key('B');
  gvtest::type_extended(scan::Right);
  editor::field_edit(3, b, {"PERMANENT ITEM #", kPos, 2}, editor::EditMode::LookUp);
  EXPECT_EQ(field_bytes(b, {"F", kPos, 2}), "\x0C\x00"s);
  EXPECT_EQ(platform::keys_waiting(), 0u);

  // The second picker cancelled: its answer (the present value) counts.
  gvtest::type_key('B');
  gvtest::type_extended(scan::Right);
  gvtest::type_key(27);
  editor::field_edit(3, b, {"PERMANENT ITEM #", kPos, 2}, editor::EditMode::LookUp);
  EXPECT_EQ(field_bytes(b, {"F", kPos, 2}), "\x0C\x00"s);
}

// No list is written for this look-up. The picker shows its message, waits for a key and returns
// with nothing chosen, so field_edit leaves before the store.
TEST_F(Values, LookupOnAMissingListLeavesTheFieldAndTheProgramRunning) {
  updfile::Block b = block_with("\x05\x00"s);
  gvtest::type_key(' ');  // any key, after the message
  editor::field_edit(11, b, {"RACE", kPos, 2}, editor::EditMode::LookUp);
  EXPECT_EQ(field_bytes(b, {"F", kPos, 2}), "\x05\x00"s);
  EXPECT_NE(gvtest::screen_dump().find("cannot be read"), std::string::npos);
}

TEST_F(Values, FieldEditClearsTheCancelFlag) {
  // field_edit also looks at this flag after the picker, so one left over from an earlier entry
  // would throw away the choice made here if it were not cleared at the start.
  editor::editor_state().cancelled = true;
  write_list(6, {{"Acid", 1}});
  updfile::Block b{};
  gvtest::type_extended(scan::Right);
  editor::field_edit(5, b, {"SPELL #", kPos, 2}, editor::EditMode::LookUp);
  EXPECT_FALSE(editor::editor_state().cancelled);
  EXPECT_EQ(field_bytes(b, {"F", kPos, 2}), "\x01\x00"s);
}

// The look-up depends on the type byte stored in the block as well as on the record type passed
// in. The item list exists, so it is the classes byte, not a missing list, that keeps the picker
// closed and lets the typed 9 be stored.
TEST_F(Values, RuleThreeReadsTheBlocksTypeByte) {
  write_list(5, {{"Axe", 11}});
  updfile::Block b{};
  b[updfile::kTypeOffset] = updfile::type::Classes;
  gvtest::type_keys("9\r");  // no picker in a classes block: a value is asked
  editor::field_edit(2, b, {"WEAPON", kPos, 2}, editor::EditMode::LookUp);
  EXPECT_EQ(field_bytes(b, {"F", kPos, 2}), "\x09\x00"s);
}

}  // namespace
