/*
 * Checks the key decoder byte by byte without a terminal or a clock: time passes only where
 * key_decode_timeout is called. decode and decode_pastes run a whole input through a new decoder
 * and return the collected key bytes, the first with bracketed paste off, the second with it on.
 * Tests that care about the moment a key appears drive a KeyDecoder by hand and look at the key
 * string and key_decode_pending between calls.
 */
#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "testing/harness.h"

namespace {

using platform::KeyDecoder;
namespace scan = platform::scan;

// Built from a list of two chars because a plain C string would end at the leading 0.
// ext(scan::Up) is the bytes 0 and 0x48.
std::string ext(uint8_t scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// Feeds the bytes one call at a time, then the input ends (timeout).
std::string decode(const std::string& bytes) {
  KeyDecoder d;
  std::string keys;
  for (const char b : bytes) platform::key_decode_byte(d, static_cast<uint8_t>(b), keys);
  // Without this an Esc at the end would stay pending and never show up in keys. It also drops
  // unfinished sequences, so "\x1b[1;5" gives an empty string.
  platform::key_decode_timeout(d, keys);
  return keys;
}

// The inputs and results are std::string because both can hold zero bytes: an extended key starts
// with one.
struct Case {
  const char* name;
  std::string bytes;
  std::string keys;
};

class KeyDecodeTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecodeTable, DecodesToBiosKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

// Many cases end in an extra letter such as x. It must come out as a plain key, which proves that
// the decoder returned to its ground state and swallowed nothing more. For "\x1b[99~x",
// numbered_key(99) gives 0, so no key is pushed, and x is then read on its own. The two long
// numbers fail in different places: 100 digits overflow the 16 bytes of params and mark them
// unusable, while the huge number makes first_parameter return -1 once its value has passed 999.
const Case kCases[] = {
    // Ordinary bytes.
    {"letters", "aZ5 ~", "aZ5 ~"},
    {"CR is Enter", "\r", "\r"},
    {"LF is Enter", "\n", "\r"},
    {"CR LF is two Enters", "\r\n", "\r\r"},
    {"DEL is Backspace", "\x7f", "\b"},
    {"BS is Backspace", "\b", "\b"},
    {"Tab", "\t", "\t"},
    {"Ctrl+A stays 1", "\x01", "\x01"},
    {"byte 0 dropped", std::string("a\0b", 3), "ab"},
    {"lone Esc at the end", "\x1b", "\x1b"},
    // Cursor keys, both forms, with modifiers.
    {"Up", "\x1b[A", ext(scan::Up)},
    {"Down", "\x1b[B", ext(scan::Down)},
    {"Right", "\x1b[C", ext(scan::Right)},
    {"Left", "\x1b[D", ext(scan::Left)},
    {"SS3 Up", "\x1bOA", ext(scan::Up)},
    {"SS3 Down", "\x1bOB", ext(scan::Down)},
    {"SS3 Right", "\x1bOC", ext(scan::Right)},
    {"SS3 Left", "\x1bOD", ext(scan::Left)},
    {"Ctrl+Up", "\x1b[1;5A", ext(scan::Up)},
    {"Shift+Alt+Left", "\x1b[1;4D", ext(scan::Left)},
    {"rxvt Shift+Up", "\x1b[a", ext(scan::Up)},
    {"rxvt Ctrl+Down", "\x1bOb", ext(scan::Down)},
    // Home and End in every form.
    {"Home CSI H", "\x1b[H", ext(scan::Home)},
    {"End CSI F", "\x1b[F", ext(scan::End)},
    {"Home SS3 H", "\x1bOH", ext(scan::Home)},
    {"End SS3 F", "\x1bOF", ext(scan::End)},
    {"Home 1~", "\x1b[1~", ext(scan::Home)},
    {"End 4~", "\x1b[4~", ext(scan::End)},
    {"Home 7~", "\x1b[7~", ext(scan::Home)},
    {"End 8~", "\x1b[8~", ext(scan::End)},
    {"Ctrl+Home", "\x1b[1;5H", ext(scan::Home)},
    // Editing keys.
    {"PgUp", "\x1b[5~", ext(scan::PgUp)},
    {"PgDn", "\x1b[6~", ext(scan::PgDn)},
    {"Ins", "\x1b[2~", ext(scan::Ins)},
    {"Del", "\x1b[3~", ext(scan::Del)},
    {"Shift+Del", "\x1b[3;2~", ext(scan::Del)},
    {"rxvt Ctrl+PgUp", "\x1b[5^", ext(scan::PgUp)},
    {"rxvt Shift+Ins", "\x1b[2$", ext(scan::Ins)},
    // Function keys.
    {"F1 SS3", "\x1bOP", ext(scan::F1)},
    {"F2 SS3", "\x1bOQ", ext(scan::F2)},
    {"F3 SS3", "\x1bOR", ext(scan::F3)},
    {"F4 SS3", "\x1bOS", ext(scan::F4)},
    {"F1 11~", "\x1b[11~", ext(scan::F1)},
    {"F2 12~", "\x1b[12~", ext(scan::F2)},
    {"F3 13~", "\x1b[13~", ext(scan::F3)},
    {"F4 14~", "\x1b[14~", ext(scan::F4)},
    {"F5 15~", "\x1b[15~", ext(scan::F5)},
    {"F6", "\x1b[17~", ext(scan::F6)},
    {"F7", "\x1b[18~", ext(scan::F7)},
    {"F8", "\x1b[19~", ext(scan::F8)},
    {"F9", "\x1b[20~", ext(scan::F9)},
    {"F10", "\x1b[21~", ext(scan::F10)},
    {"F11", "\x1b[23~", ext(scan::F11)},
    {"F12", "\x1b[24~", ext(scan::F12)},
    {"Linux F1", "\x1b[[A", ext(scan::F1)},
    {"Linux F2", "\x1b[[B", ext(scan::F2)},
    {"Linux F3", "\x1b[[C", ext(scan::F3)},
    {"Linux F4", "\x1b[[D", ext(scan::F4)},
    {"Linux F5", "\x1b[[E", ext(scan::F5)},
    {"Shift+F1 xterm", "\x1b[1;2P", ext(scan::F1)},
    {"Ctrl+F5", "\x1b[15;5~", ext(scan::F5)},
    {"keypad Enter", "\x1bOM", "\r"},
    {"keypad 7", "\x1bOw", "7"},
    // Sequences we do not know are dropped whole, and what follows is read.
    {"unknown number", "\x1b[99~x", "x"},
    {"mouse report", "\x1b[<0;12;5Mx", "x"},
    {"focus in", "\x1b[Iy", "y"},
    {"back tab", "\x1b[Z", ""},
    {"intermediate byte", "\x1b[1 q", ""},
    {"Linux F6 form unknown", "\x1b[[Fz", "z"},
    {"overlong parameters", "\x1b[" + std::string(100, '1') + "~k", "k"},
    {"huge number", "\x1b[99999999999999~", ""},
    {"cut short by Enter", "\x1b[1\r", "\r"},
    {"cut short by a new Esc", "\x1b[1\x1b[B", ext(scan::Down)},
    {"unfinished at the end", "\x1b[1;5", ""},
    {"SS3 unfinished", "\x1bO", ""},
    // Esc followed by what does not continue a sequence.
    {"Esc then letter", "\x1bx", "\x1bx"},
    {"Esc Esc", "\x1b\x1b", "\x1b\x1b"},
    {"Esc Esc then Up", "\x1b\x1b[A", "\x1b" + ext(scan::Up)},
    {"Esc then Enter", "\x1b\r", "\x1b\r"},
    // UTF-8.
    {"e acute", "\xc3\xa9", "\x82"},
    {"pound sign", "\xc2\xa3", "\x9c"},
    {"box corner", "\xe2\x95\x94", "\xc9"},
    {"no such character", "\xe2\x82\xac", ""},
    {"four-byte character", "\xf0\x9f\x98\x80x", "x"},
    {"symbol of a control key", "\xe2\x86\x90", ""},  // the arrow of byte 27 is not Esc
    {"music note is not Enter", "\xe2\x99\xaa", ""},
    {"house sign of 127", "\xe2\x8c\x82", "\x7f"},
    {"cut short", "\xc3x", "x"},
    {"stray continuation", "\xa9x", "x"},
    {"overlong form", "\xe0\x81\x81x", "x"},
    {"surrogate", "\xed\xa0\x80x", "x"},
    {"invalid lead byte", "\xffx", "x"},
    {"UTF-8 unfinished at the end", "\xe2\x95", ""},
};

// The case names replace the default numbering of gtest, which requires the names within one suite
// to differ. A new case therefore needs a name that stays distinct after case_name.
INSTANTIATE_TEST_SUITE_P(Table, KeyDecodeTable, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return gvtest::case_name(param_info.param.name); });

// No timeout is called here, so the Home key can only come from the final ~ itself. Up to "\x1b[1"
// the decoder must hold everything back, since more digits or another final byte could still
// follow.
TEST(KeyDecode, KeysComeOutAsSoonAsTheyAreComplete) {
  KeyDecoder d;
  std::string keys;
  for (const char b : std::string("\x1b[1")) platform::key_decode_byte(d, static_cast<uint8_t>(b), keys);
  EXPECT_EQ(keys, "");
  EXPECT_TRUE(platform::key_decode_pending(d));
  platform::key_decode_byte(d, '~', keys);
  EXPECT_EQ(keys, ext(scan::Home));
  EXPECT_FALSE(platform::key_decode_pending(d));
}

TEST(KeyDecode, LoneEscWaitsForTheTimeout) {
  KeyDecoder d;
  std::string keys;
  platform::key_decode_byte(d, 0x1b, keys);
  EXPECT_EQ(keys, "");
  EXPECT_TRUE(platform::key_decode_pending(d));
  platform::key_decode_timeout(d, keys);
  EXPECT_EQ(keys, "\x1b");
  EXPECT_FALSE(platform::key_decode_pending(d));
  // After the timeout a [ is an ordinary key.
  platform::key_decode_byte(d, '[', keys);
  // keys is not cleared after the timeout, so the expected text is the earlier Esc plus two
  // letters. Had the sequence still been open, A would have added 0 and 0x48 instead.
  platform::key_decode_byte(d, 'A', keys);
  EXPECT_EQ(keys, "\x1b[A");
}

// The timeout forgets the 2 as well as the Esc, so the late ~ is typed as a character and does not
// become Ins.
TEST(KeyDecode, TimeoutInsideASequenceDropsIt) {
  KeyDecoder d;
  std::string keys;
  for (const char b : std::string("\x1b[2")) platform::key_decode_byte(d, static_cast<uint8_t>(b), keys);
  platform::key_decode_timeout(d, keys);
  platform::key_decode_byte(d, '~', keys);
  EXPECT_EQ(keys, "~");
}

TEST(KeyDecode, TimeoutWithNothingPendingDoesNothing) {
  KeyDecoder d;
  std::string keys;
  platform::key_decode_timeout(d, keys);
  EXPECT_EQ(keys, "");
}

// A round trip through both code page tables and the UTF-8 decoder. Byte 0x82 becomes U+00E9, sent
// as C3 A9; the decoder joins 3 << 6 and 0x29 to 0xE9 again and maps that back to 0x82. The
// counter is an int because a uint8_t could never reach 256 and end the loop.
TEST(KeyDecode, EveryLatinOneLetterTypesItsCodePageByte) {
  // Each character of the code page from 128 up, typed as UTF-8, gives its byte.
  for (int b = 128; b < 256; ++b) {
    std::string utf8;
    platform::append_utf8(utf8, platform::cp437_to_unicode(static_cast<uint8_t>(b)));
    EXPECT_EQ(decode(utf8), std::string(1, static_cast<char>(b))) << b;
  }
}

TEST(KeyDecode, EscapeDelaySetting) {
  // The 25 here is kDefaultEscapeDelayMs written out, so a new default has to be entered in this
  // test too.
  EXPECT_EQ(platform::escape_delay_ms(nullptr), 25);
  EXPECT_EQ(platform::escape_delay_ms(""), 25);
  EXPECT_EQ(platform::escape_delay_ms("100"), 100);
  EXPECT_EQ(platform::escape_delay_ms("0"), 0);
  EXPECT_EQ(platform::escape_delay_ms("10000"), 10000);
  // One past the limit falls back to the default; it is not cut down to 10000.
  EXPECT_EQ(platform::escape_delay_ms("10001"), 25);
  EXPECT_EQ(platform::escape_delay_ms("-5"), 25);
  // A single character that is no digit discards the whole setting, even though 12 was already
  // read.
  EXPECT_EQ(platform::escape_delay_ms("12ms"), 25);
}

}  // namespace

// ---- bracketed paste ----

// split_reads: the escape delay passes after every byte once the paste began.
std::string decode_pastes(const std::string& bytes, bool split_reads = false) {
  KeyDecoder d;
  // Without this flag finish_csi does not look for the numbers 200 and 201, and in_paste is never
  // set.
  d.bracketed_paste = true;
  std::string keys;
  for (const char b : bytes) {
    platform::key_decode_byte(d, static_cast<uint8_t>(b), keys);
    // Only done inside a paste: a timeout in the middle of the begin mark would drop that mark. In
    // the paste it must change nothing, even when it falls between the bytes of the end mark.
    if (split_reads && d.in_paste) platform::key_decode_timeout(d, keys);
    EXPECT_FALSE(d.in_paste && platform::key_decode_pending(d)) << "a paste waits for no delay";
  }
  platform::key_decode_timeout(d, keys);
  return keys;
}

TEST(BracketedPaste, IsTextBetweenItsMarksWithNoControlByteOrKey) {
  const std::string begin = ext(scan::PasteBegin), end = ext(scan::PasteEnd);
  // Some literals are split because a hex escape takes in every hex digit after it: "\x1bc" would
  // be one escape, not Esc and c. In the last case the parameters "200;5" are 5 bytes long and a
  // mark needs exactly 3, so the sequence is looked up as key number 200, which does not exist,
  // and only q remains.
  const Case cases[] = {
      {"text with a line break and q", "\x1b[200~Old Blade\r\nq\x1b[201~", begin + "Old Bladeq" + end},
      {"tabs, Esc, Backspace, Ctrl+C dropped",
       "\x1b[200~a\tb\x1b"
       "c\x7f\x08\x03"
       "d\x1b[201~",
       begin + "abcd" + end},
      {"keys inside are dropped", "\x1b[200~x\x1b[A\x1bOB\x1b[[A\x1b[19~y\x1b[201~", begin + "xy" + end},
      {"UTF-8 as CP437", "\x1b[200~\xc3\xa9\xe2\x98\xba!\x1b[201~", begin + "\x82!" + end},
      {"an end without a begin is no key", "\x1b[201~q", "q"},
      {"a second begin inside is dropped", "\x1b[200~a\x1b[200~b\x1b[201~", begin + "ab" + end},
      {"200 with more parameters is no paste", "\x1b[200;5~q", "q"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_pastes(c.bytes), c.keys) << c.name;
    // The same result is expected with delays, so a slow terminal cannot turn a split sequence
    // into an Esc key or lose the end of the paste.
    EXPECT_EQ(decode_pastes(c.bytes, true), c.keys) << c.name << " (a delay after every byte)";
  }
}

// The end mark clears in_paste, so the bytes dropped inside a paste count again: Up, Enter, and a
// last Esc that the closing timeout delivers.
TEST(BracketedPaste, KeysAfterThePasteAreKeys) {
  EXPECT_EQ(decode_pastes("\x1b[200~a\x1b[201~\x1b[Aq\r\x1b"),
            ext(scan::PasteBegin) + "a" + ext(scan::PasteEnd) + ext(scan::Up) + "q\r\x1b");
}

// With the flag off, 200 and 201 are just unknown key numbers and give nothing, while the line
// break between them is typed as Enter, where a paste would drop it.
TEST(BracketedPaste, OffTheMarksAreNoKeysAndTheBytesAreKeysAsBefore) {
  // Headless input and terminals never asked for pastes: unchanged.
  EXPECT_EQ(decode("\x1b[200~ab\rq\x1b[201~"), "ab\rq");
}
