/*
 * Queues keys, runs the line editor on a block built in memory, then checks the block's bytes, the
 * screen cells and the cursor. The editor takes its keys from that queue, so a test types them all
 * before the call and ends with F2 or Esc, or else lets the queue run dry and inspects the screen
 * as it stood. The editor state and the field layouts are global, so the fixtures reset them and
 * the insert-space tests fill them anew. Those tests also set text_end before they open a layout,
 * because the pieces of a text are cut to that end.
 */
#include "editor/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "fields/layout.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/session.h"
#include "testing/harness.h"

namespace {

using namespace std::string_literals;
using fields::Descriptor;
namespace scan = platform::scan;

// Positions count from 1, as in the descriptors, so the field under test begins at b[200].
constexpr uint16_t kPos = 201;

// Takes exactly n bytes, zeros included, so that end marks and what follows them can be compared.
std::string field_bytes(const updfile::Block& b, uint16_t pos, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data()) + pos - 1, n);
}

// The view carries its own length. Literals with zero bytes therefore need the s suffix, since a
// plain literal would be cut at its first zero.
void put(updfile::Block& b, uint16_t pos, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) b[pos - 1 + i] = static_cast<uint8_t>(bytes[i]);
}

class LineEditor : public gvtest::FileTest {
 protected:
  // The layouts outlive a test, so a table built by one insert-space test would otherwise still be
  // there in the next.
  void SetUp() override {
    gvtest::FileTest::SetUp();
    fields::layouts() = fields::Layouts{};
  }
  // The editor of a record type, and a block of that type.
  updfile::Block open_editor(int type) {
    // Starts from a fresh state so that a text_end left by an earlier test cannot shape this one's
    // layout.
    editor::editor_state() = editor::EditorState{};
    editor::editor_state().record_type = type;
    editor::editor_state().character_base = type == fields::kTextsType ? 32 : 0;
    updfile::Block b{};
    b[updfile::kStartMarkerOffset] = updfile::kStartMarker;
    // A player block gets 9 in its type byte, the number whose layout the texts use, so the byte
    // alone cannot tell the two apart and the record type in the editor state has to decide.
    b[updfile::kTypeOffset] = static_cast<uint8_t>(type == updfile::kPlayerKind ? 9 : type);
    return b;
  }
  // Runs the line editor until it wants a key that is not there.
  void edit_and_wait(updfile::Block& b, const fields::Descriptor& d) {
    // An empty key queue ends the program through ProgramEnd, which is caught here while the
    // screen still shows the last drawing. Reaching FAIL means that a key ended the editor first.
    // Edits that were not stored are lost, so b can be used again for another run.
    try {
      editor::line_editor(b, d);
      FAIL() << "the line editor ended";
    } catch (const platform::ProgramEnd& e) {
      EXPECT_EQ(e.code, platform::kExitInputEnded);
    }
  }
};

// Typing Hi leaves the cursor on 3. F8 and F9 write there without moving, so Right is needed
// between them to put the end mark on 4. The line break takes the base like a letter, but the end
// mark is stored as a bare 0. The fifth byte, 0x61, shows that a texts field is not closed with a
// zero in its last position.
TEST_F(LineEditor, StoreInTheTextsBase) {
  updfile::Block b = open_editor(fields::kTextsType);
  put(b, kPos, "\x00\x00\x00\x00\x61"s);
  gvtest::type_keys("Hi");
  gvtest::type_extended(scan::F8);
  gvtest::type_extended(scan::Right);
  gvtest::type_extended(scan::F9);
  gvtest::type_extended(scan::F2);
  editor::line_editor(b, {"TEXT", kPos, 5});
  // H 72+32, i 105+32, a line break 32+10, an end mark 0; the last byte stays.
  EXPECT_EQ(field_bytes(b, kPos, 5), "\x68\x89\x2A\x00\x61"s);
}

// With base zero the characters are stored as typed, and the store forces the field's last byte to
// 0: the A in the fifth position goes. The 0x77 just after the field shows that the zero lands
// inside the width and not behind it.
TEST_F(LineEditor, StoreInBaseZeroEndsTheField) {
  updfile::Block b = open_editor(5);
  put(b, kPos, "\x00\x00\x00\x00" "A\x77"s);
  gvtest::type_keys("Hi");
  gvtest::type_extended(scan::F8);
  gvtest::type_extended(scan::Right);
  gvtest::type_extended(scan::F9);
  gvtest::type_extended(scan::F2);
  editor::line_editor(b, {"NAME", kPos, 5});
  EXPECT_EQ(field_bytes(b, kPos, 6), "\x48\x69\x0A\x00\x00\x77"s);
}

// The block's type byte is 9, yet F2 alone turns the fifth byte from 0x41 into 0, which is how
// fields outside the texts are stored. A decision made on the type byte alone would have kept it.
TEST_F(LineEditor, PlayerRecordWithTypeByteNineIsNoTextsRecord) {
  updfile::Block b = open_editor(updfile::kPlayerKind);
  put(b, kPos, "abcd\x41"s);
  EXPECT_FALSE(editor::is_texts_record(b));
  gvtest::type_extended(scan::F2);
  editor::line_editor(b, {"NAME", kPos, 5});
  EXPECT_EQ(field_bytes(b, kPos, 5), "abcd\x00"s);
}

struct KeyCase {
  const char* what;
  int type;
  std::string before;      // the field's bytes
  // Plain keys stand as their character code. Extended ones have 0x100 added to the scan code,
  // which the test takes off again before queueing them.
  std::vector<int> keys;   // >= 0x100: extended
  std::string after;
};

class LineKeys : public LineEditor, public ::testing::WithParamInterface<KeyCase> {};

// The field is as wide as the case's before string, so that string's length matters as much as its
// bytes. Each key list must end with a key that closes the editor, or the run ends in ProgramEnd.
TEST_P(LineKeys, ChangeTheLine) {
  const KeyCase& k = GetParam();
  updfile::Block b = open_editor(k.type);
  put(b, kPos, k.before);
  // Copied after the field is filled, so the loop below can hold each byte outside the field
  // against its starting value.
  const updfile::Block untouched = b;
  for (int key : k.keys) {
    if (key >= 0x100) gvtest::type_extended(static_cast<uint8_t>(key - 0x100));
    else gvtest::type_key(static_cast<uint8_t>(key));
  }
  editor::line_editor(b, {"TEXT", kPos, static_cast<uint8_t>(k.before.size())});
  EXPECT_EQ(field_bytes(b, kPos, k.before.size()), k.after) << k.what;
  // Nothing outside the field changes.
  for (size_t i = 0; i < b.size(); ++i) {
    if (i < kPos - 1 || i >= kPos - 1 + k.before.size()) {
      ASSERT_EQ(b[i], untouched[i]) << k.what << " byte " << i;
    }
  }
  // A key left over would mean that the editor closed before the end of the list.
  EXPECT_EQ(platform::keys_waiting(), 0u) << k.what;
}

constexpr int X = 0x100;
const int kTexts = fields::kTextsType;
// In the texts base the bytes are the key codes plus 32, cut to eight bits: g is 103 + 32 = 0x87,
// F7 gives 27 + 32 = 0x3B, and 224 + 32 = 256 becomes 0. Seven letters typed into five positions
// fill 1 to 4, then e, f and g replace one another on 5. Cases of type 5 expect a zero in the last
// position whatever was typed there, which is why the R in the sixth position vanishes.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineKeys,
    ::testing::Values(
        KeyCase{"esc leaves the block as it was", 5, "abcdef", {'x', 'y', X + scan::F8, X + scan::Del, 27}, "abcdef"},
        KeyCase{"typing at the last position replaces it",
                kTexts,
                "\x00\x00\x00\x00\x00"s,
                {'a', 'b', 'c', 'd', 'e', 'f', 'g', X + scan::F2},
                "\x81\x82\x83\x84\x87"},
        KeyCase{
            "a code plus the base wraps", kTexts, "\x41\x41\x41\x41\x41", {224, X + scan::F2}, "\x00\x41\x41\x41\x41"s},
        KeyCase{"ctrl+g puts a line break and moves on",
                5,
                "\x00\x00\x00\x00\x00\x00"s,
                {7, 'x', X + scan::F2},
                "\x0Ax\x00\x00\x00\x00"s},
        KeyCase{"F7 escape, the cursor stays",
                5,
                "abcdef",
                {X + scan::F7, X + scan::F2},
                "\x1B"
                "bcde\x00"s},
        KeyCase{"F7 in the texts base",
                kTexts,
                "\x41\x41\x41\x41\x41",
                {X + scan::F7, X + scan::F2},
                "\x3B\x41\x41\x41\x41"},
        KeyCase{
            "F8 and F9 keep the cursor", 5, "abcdef", {X + scan::F8, X + scan::F9, 'z', X + scan::F2}, "zbcde\x00"s},
        KeyCase{"del puts a space", 5, "abcdef", {X + scan::Right, X + scan::Del, X + scan::F2}, "a cde\x00"s},
        KeyCase{"left stops at 1, right at w",
                5,
                "abcdef",
                {X + scan::Left, 'L', X + scan::Right, X + scan::Right, X + scan::Right, X + scan::Right,
                 X + scan::Right, X + scan::Right, 'R', X + scan::F2},
                "Lbcde\x00"s},  // R lands on the last position, which the store ends
        KeyCase{
            "right stops at w",
            kTexts,
            "\x41\x41\x41\x41\x41",
            {X + scan::Right, X + scan::Right, X + scan::Right, X + scan::Right, X + scan::Right, 'R', X + scan::F2},
            "\x41\x41\x41\x41\x72"},
        KeyCase{"ins outside texts drops what was not stored",
                5,
                "abcde\x00"s,
                {'x', 'y', X + scan::Ins, X + scan::F2},
                "abcde\x00"s},
        KeyCase{"other extended keys do nothing",
                5,
                "abcdef",
                {X + scan::F1, X + scan::F3, X + scan::F5, X + scan::F6, X + scan::Home, X + scan::F2},
                "abcde\x00"s},
        KeyCase{"enter is a character",
                5,
                "abcdef",
                {13, X + scan::F2},
                "\x0D"
                "bcde\x00"s},
        // A paste types over from the cursor and is cut at the field's end;
        // the keys after it act as keys.
        KeyCase{"a paste types over",
                5,
                "abcdef",
                {X + scan::Right, X + scan::PasteBegin, 'X', 'Y', X + scan::PasteEnd, 'z', X + scan::F2},
                "aXYze\x00"s},
        KeyCase{"a paste is cut at the field's end",
                kTexts,
                "\x41\x41\x41\x41\x41",
                {X + scan::Right, X + scan::Right, X + scan::PasteBegin, 'x', 'y', 'z', 'q', 'q', X + scan::PasteEnd,
                 X + scan::F2},
                "\x41\x41\x98\x99\x9A"}),
    [](const auto& param_info) { return gvtest::case_name(param_info.param.what); });

// The box starts in column 2, so position 1 of the field is column 3. A line break shows as a dot
// in colour 12, the end mark as a square in colour 9, and text in 11. The bar in the field must
// appear as an ordinary character.
TEST_F(LineEditor, DrawsPromptBoxAndLine) {
  updfile::Block b = open_editor(5);
  put(b, kPos, "a\x0A" "|b\x00"s);
  edit_and_wait(b, {"TEXT", kPos, 5});
  EXPECT_EQ(gvtest::screen_row_trimmed(23), " Use the line editor to modify this string");
  EXPECT_EQ(gvtest::cell_fg(2, 23), 15);
  // The view is one wider than the field: w + 1 columns between the marks.
  EXPECT_EQ(gvtest::screen_text_at(2, 24, 8), "┤a·|b■ ├");
  EXPECT_EQ(gvtest::cell_fg(3, 24), 11);
  EXPECT_EQ(gvtest::cell_fg(4, 24), 12);
  EXPECT_EQ(gvtest::cell_fg(5, 24), 11);
  EXPECT_EQ(gvtest::cell_fg(7, 24), 9);
  EXPECT_EQ(platform::where_x(), 3);
  EXPECT_EQ(platform::where_y(), 24);
  EXPECT_TRUE(platform::cursor_shown());
}

// The cursor is hidden beforehand because the editor shows it while it waits for a key. Once F2
// has been read it has to be off again.
TEST_F(LineEditor, TheCursorIsHiddenAgainAfterEachKey) {
  updfile::Block b = open_editor(5);
  terminal::hide_cursor();
  gvtest::type_extended(scan::F2);
  editor::line_editor(b, {"TEXT", kPos, 5});
  EXPECT_FALSE(platform::cursor_shown());
}

// Between the marks in columns 2 and 80 there is room for 77 characters. With the cursor on 81 in
// column 79, the first position shown is 81 - 76 = 5, hence substr(4). On the last position, 100,
// it is 24, hence substr(23). The marks turn into arrows on a side where the text goes on.
TEST_F(LineEditor, TheViewFollowsTheCursorInWideFields) {
  updfile::Block b = open_editor(5);
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('0' + i % 10);
  put(b, kPos, text);
  const fields::Descriptor d{"LONG", kPos, 100};

  edit_and_wait(b, d);
  EXPECT_EQ(gvtest::screen_text_at(2, 24, 1), "┤");
  EXPECT_EQ(gvtest::screen_text_at(80, 24, 1), "►");
  EXPECT_EQ(gvtest::screen_text_at(3, 24, 77), text.substr(0, 77));

  // Each run starts again at position 1 with the view at the start, so 80 steps lead to 81 and not
  // further on from the previous run.
  for (int i = 0; i < 80; ++i) gvtest::type_extended(scan::Right);  // cursor 81
  edit_and_wait(b, d);
  EXPECT_EQ(gvtest::screen_text_at(2, 24, 1), "◄");
  EXPECT_EQ(gvtest::screen_text_at(80, 24, 1), "►");
  EXPECT_EQ(gvtest::screen_text_at(3, 24, 77), text.substr(4, 77));
  EXPECT_EQ(platform::where_x(), 79);

  for (int i = 0; i < 120; ++i) gvtest::type_extended(scan::Right);  // the last position
  edit_and_wait(b, d);
  EXPECT_EQ(gvtest::screen_text_at(2, 24, 1), "◄");
  EXPECT_EQ(gvtest::screen_text_at(80, 24, 1), "├");
  EXPECT_EQ(gvtest::screen_text_at(3, 24, 77), text.substr(23, 77));
  EXPECT_EQ(platform::where_x(), 79);

  // Typing at the far right stays in view, and back to the start.
  for (int i = 0; i < 99; ++i) gvtest::type_extended(scan::Right);
  // X goes on position 100 and the cursor cannot move on, so Y replaces it. The 99 steps left then
  // lead back to position 1 and scroll the view with them.
  gvtest::type_keys("XY");
  for (int i = 0; i < 99; ++i) gvtest::type_extended(scan::Left);
  edit_and_wait(b, d);
  EXPECT_EQ(gvtest::screen_text_at(2, 24, 1), "┤");
  EXPECT_EQ(platform::where_x(), 3);

  // The runs before this one stored nothing, so the block still holds the digits. Here F2 stores,
  // and the closing zero of a base-zero field replaces the Y on position 100 while the 99 digits
  // before it stay.
  for (int i = 0; i < 99; ++i) gvtest::type_extended(scan::Right);
  gvtest::type_keys("XY");
  gvtest::type_extended(scan::F2);
  editor::line_editor(b, d);
  EXPECT_EQ(field_bytes(b, kPos, 100), text.substr(0, 99) + "\x00"s);
}

// ---- insert space and the texts layout ----

class InsertSpace : public LineEditor {
 protected:
  void SetUp() override {
    LineEditor::SetUp();
    // Table 9: number, title and the pieces of the text from position 23.
    auto& file = fields::layouts().fields;
    fields::put_descriptor(file, 9, 1, {"NUMBER", 12, 2});
    fields::put_descriptor(file, 9, 2, {"TITLE", 14, 9});
    // The pieces lie end to end: piece 3 covers 23-72, piece 4 covers 73-122, and piece 43 starts
    // at 2023. Opening the layout then cuts this chain down to the present end of the text.
    for (int k = 3; k <= 43; ++k)
      fields::put_descriptor(file, 9, k, {"TEXT", static_cast<uint16_t>(23 + 50 * (k - 3)), 50});
    fields::put_field_count(file, 9, 43);
  }
};

// An opened layout reaches one position past the terminator. With an empty text the terminator is
// on 23 and the piece covers 23-24, width 2. After the insert the terminator is on 24 and the
// width is 3. The 0x77 placed on 24 proves that the zero was really moved there and not just found
// there.
TEST_F(InsertSpace, OnTheTerminatorOfAnEmptyText) {
  updfile::Block b = open_editor(fields::kTextsType);
  editor::editor_state().text_end = fields::text_terminator(b);
  ASSERT_EQ(fields::field_count(editor::open_layout(9)), 3);
  const fields::Descriptor d = fields::descriptor(editor::open_layout(9), 3);
  ASSERT_EQ(d.width, 2);
  b[23] = 0x77;  // past the terminator
  EXPECT_TRUE(editor::insert_space(b, d, 1));
  EXPECT_EQ(field_bytes(b, 23, 3), " \x00\x00"s);
  EXPECT_EQ(fields::field_count(editor::open_layout(9)), 3);
  EXPECT_EQ(fields::descriptor(editor::open_layout(9), 3).width, 3);
}

// 49 characters from 23 put the terminator on 72, the last position of the first piece, and the
// extra position 73 opens a second piece of width 1. Cursor 2 is position 24, so b moves from
// b[23] to b[24], the terminator crosses into the second piece, and that piece grows to width 2.
TEST_F(InsertSpace, MovesTheRestOfTheTextUp) {
  updfile::Block b = open_editor(fields::kTextsType);
  std::string text(49, static_cast<char>('a' + 32));
  text[1] = static_cast<char>('b' + 32);
  put(b, 23, text);  // terminator at 72: count 4
  editor::editor_state().text_end = fields::text_terminator(b);
  ASSERT_EQ(fields::field_count(editor::open_layout(9)), 4);
  EXPECT_TRUE(editor::insert_space(b, fields::descriptor(editor::open_layout(9), 3), 2));
  EXPECT_EQ(b[23], ' ');
  EXPECT_EQ(b[24], 'b' + 32);
  EXPECT_EQ(b[72], 0);
  EXPECT_EQ(fields::text_terminator(b), 73);
  EXPECT_EQ(fields::field_count(editor::open_layout(9)), 4);
  EXPECT_EQ(fields::descriptor(editor::open_layout(9), 4).width, 2);
}

TEST_F(InsertSpace, TheLayoutFollowsTheZeroTheShiftMoved) {
  // A text laid out with its end at 100; then an end mark stored at 30 in
  // the first piece. Ins in the second piece moves the end at 100 to 101,
  // and the layout follows it, not the earlier zero.
  updfile::Block b = open_editor(fields::kTextsType);
  put(b, 23, std::string(77, static_cast<char>('a' + 32)));
  editor::editor_state().text_end = fields::text_terminator(b);
  ASSERT_EQ(fields::field_count(editor::open_layout(9)), 4);
  // This is position 30. From here on a search for the first zero would stop there, so the checks
  // below look at b[100] and at the layout: the end on 101 plus one position makes 73-102, width
  // 30.
  b[29] = 0;
  EXPECT_TRUE(editor::insert_space(b, fields::descriptor(editor::open_layout(9), 4), 1));
  EXPECT_EQ(b[72], ' ');
  EXPECT_EQ(b[100], 0);
  EXPECT_EQ(fields::field_count(editor::open_layout(9)), 4);
  EXPECT_EQ(fields::descriptor(editor::open_layout(9), 4).width, 30);
}

// The title is not part of the text, so its shift may use the title's own bytes but must stop
// short of position 23.
TEST_F(InsertSpace, AFieldBeforeTheTextNeverCutsTheText) {
  updfile::Block b = open_editor(fields::kTextsType);
  put(b, 23, "\x81\x82\x83"s);  // abc
  editor::editor_state().text_end = fields::text_terminator(b);
  const fields::Descriptor title = fields::descriptor(editor::open_layout(9), 2);  // positions 14-22

  // A title of eight characters ends on byte 22: its shift would put that
  // zero on the text's first byte.
  put(b, 14, std::string(8, 'T' + 32) + "\x00"s);
  // The whole block is kept for comparison, since a refusal must not leave a half-done shift
  // behind.
  const updfile::Block before = b;
  EXPECT_FALSE(editor::insert_space(b, title, 1));
  EXPECT_EQ(b, before);

  // A shorter title opens its gap; the text and its layout stay as they were.
  put(b, 14, "\x74\x74\x00\x55"s);
  EXPECT_TRUE(editor::insert_space(b, title, 1));
  EXPECT_EQ(field_bytes(b, 14, 4), " \x74\x74\x00"s);
  EXPECT_EQ(field_bytes(b, 23, 4), "\x81\x82\x83\x00"s);
  EXPECT_EQ(fields::field_count(editor::open_layout(9)), 3);
  EXPECT_EQ(fields::descriptor(editor::open_layout(9), 3).width, 5);
}

// Right puts the cursor on 2, Z moves it to 3 and Left takes it back to 2, where Ins opens the
// space. The space is in the block without F2, because Ins works on the block directly; the Z
// existed just in the line being edited.
TEST_F(InsertSpace, InsFromTheLineEditorRebuildsTheLine) {
  updfile::Block b = open_editor(fields::kTextsType);
  put(b, 23, "\x81\x82\x83"s);  // abc
  editor::editor_state().text_end = fields::text_terminator(b);
  gvtest::type_extended(scan::Right);
  gvtest::type_key('Z');  // dropped by Ins, which rebuilds from the block
  gvtest::type_extended(scan::Left);
  gvtest::type_extended(scan::Ins);
  edit_and_wait(b, fields::descriptor(editor::open_layout(9), 3));
  EXPECT_EQ(field_bytes(b, 23, 5), "\x81 \x82\x83\x00"s);
  EXPECT_EQ(gvtest::screen_text_at(3, 24, 5), "a bc■");
}

TEST_F(InsertSpace, RefusedWhenTheTextReachesTheBlocksEnd) {
  updfile::Block b = open_editor(fields::kTextsType);
  for (size_t i = 22; i < b.size(); ++i) b[i] = 'x';
  // Ends exactly on position 2048, the block's last, so the refusal comes from the text and not
  // from a field that reaches outside the block.
  const fields::Descriptor d{"TEXT", 2023, 26};
  // First there is no terminator at all, then one on the last byte, which has no position left to
  // move to. Both must leave block and layout as they were.
  for (bool terminator_last : {false, true}) {
    b[2047] = terminator_last ? 0 : 'x';
    const updfile::Block before = b;
    const int count = fields::field_count(editor::open_layout(9));
    EXPECT_FALSE(editor::insert_space(b, d, 3));
    EXPECT_EQ(b, before);
    EXPECT_EQ(fields::field_count(editor::open_layout(9)), count);
  }
}

// Cursor 4 in the piece from 23 is position 26, one past the terminator on 25. Cursor 3 would
// still be allowed, as inserting on the terminator of an empty text shows.
TEST_F(InsertSpace, RefusedPastTheEndOfTheText) {
  updfile::Block b = open_editor(fields::kTextsType);
  put(b, 23, "\x81\x82"s);  // terminator at 25; the last piece reaches 26
  editor::editor_state().text_end = fields::text_terminator(b);
  b[25] = 0x55;
  const updfile::Block before = b;
  EXPECT_FALSE(editor::insert_space(b, fields::descriptor(editor::open_layout(9), 3), 4));
  EXPECT_EQ(b, before);
  // Positions start at 1, so a field at 0 is refused. One at 2040 with width 10 would end on 2049,
  // a single byte beyond the block.
  EXPECT_FALSE(editor::insert_space(b, {"BAD", 0, 10}, 1));
  EXPECT_FALSE(editor::insert_space(b, {"BAD", 2040, 10}, 1));
  EXPECT_EQ(b, before);
}

}  // namespace
