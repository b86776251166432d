/*
 * Pins the code page 437 tables down from both sides: hand-written samples fix what particular
 * bytes must give, and loops over the byte range check rules that the samples cannot cover. The
 * conversions to Unicode, back from it and to UTF-8 come first, then the forms for terminals
 * without UTF-8. The functions keep no state that one test hands to the next, so a failure points
 * at the byte or character printed with it.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include "platform/glyphs.h"

namespace {

TEST(Cp437, GlyphsOfSampleBytes) {
  const struct {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {8, U'\u25D8'},   {10, U'\u25D9'},  {13, U'\u266A'},
      {16, U'\u25BA'},  {26, U'\u2192'},  {31, U'\u25BC'},  {32, U' '},       {'A', U'A'},      {'|', U'|'},
      {127, U'\u2302'}, {128, U'\u00C7'}, {154, U'\u00DC'}, {158, U'\u20A7'}, {176, U'\u2591'}, {179, U'\u2502'},
      {196, U'\u2500'}, {201, U'\u2554'}, {205, U'\u2550'}, {219, U'\u2588'}, {224, U'\u03B1'}, {225, U'\u00DF'},
      {230, U'\u00B5'}, {250, U'\u00B7'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  // The byte is printed through int, as a uint8_t would go to the stream as a character.
  for (const auto& c : cases) EXPECT_EQ(platform::cp437_to_unicode(c.byte), c.glyph) << "byte " << int{c.byte};
}

TEST(Cp437, NamedGlyphsShowWhatTheirNamesSay) {
  namespace g = platform::glyph;
  const struct {
    char byte;
    char32_t glyph;  // by its Unicode name
  } cases[] = {
      {g::kHorizontal, U'\u2500'},           // light horizontal
      {g::kVertical, U'\u2502'},             // light vertical
      {g::kDownLeft, U'\u2510'},             // light down and left
      {g::kUpRight, U'\u2514'},              // light up and right
      {g::kUpLeft, U'\u2518'},               // light up and left
      {g::kDoubleHorizontal, U'\u2550'},     // double horizontal
      {g::kDoubleVertical, U'\u2551'},       // double vertical
      {g::kDoubleDownRight, U'\u2554'},      // double down and right
      {g::kUpDoubleRightSingle, U'\u2559'},  // up double and right single
      {g::kDownSingleRightDouble, U'\u2552'},
      {g::kDownSingleLeftDouble, U'\u2555'},
      {g::kArrowUp, U'\u2191'},
      {g::kArrowDown, U'\u2193'},
  };
  // The constants are plain chars, which may be signed: without the cast to uint8_t, a glyph above
  // 127 could be printed as a negative number.
  for (const auto& c : cases)
    EXPECT_EQ(platform::cp437_to_unicode(static_cast<uint8_t>(c.byte)), c.glyph)
        << "byte " << int{static_cast<uint8_t>(c.byte)};
}

TEST(Cp437, EveryByteButZeroComesBack) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  // It starts at 1 since bytes 0 and 32 both give a space, and only one of them can come back.
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(platform::unicode_to_cp437(platform::cp437_to_unicode(static_cast<uint8_t>(b))), b) << b;
  EXPECT_EQ(platform::unicode_to_cp437(U' '), ' ');  // byte 0 shares the space's glyph
}

TEST(Cp437, CharactersOutsideTheCodePageAreRefused) {
  // The last three are control characters, not glyphs. Byte 1 shows U+263A, so it is that
  // character which maps back to 1, while U+0001 itself has no place in the code page.
  for (char32_t c : {U'\u20AC', U'\u0100', U'\U0001F600', U'\x01', U'\x1B', U'\x7F'})
    EXPECT_EQ(platform::unicode_to_cp437(c), -1) << static_cast<uint32_t>(c);
}

TEST(Cp437, Utf8OfEveryLength) {
  // One character for each UTF-8 length from one to four bytes. U+00E9 has the bits 00011 101001,
  // which go into C3 and A9.
  const struct {
    char32_t c;
    const char* utf8;
  } cases[] = {{U'A', "A"}, {U'\u00E9', "\xC3\xA9"}, {U'\u2591', "\xE2\x96\x91"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const auto& c : cases) {
    std::string out;
    platform::append_utf8(out, c.c);
    EXPECT_EQ(out, c.utf8);
  }
  // The length is given because the zero byte would otherwise end the string after two characters.
  // The literal is split after \x01 because a hex escape takes as many hex digits as follow, and A
  // is one. The five bytes are 01, 41, 00, B0 and FF.
  EXPECT_EQ(platform::cp437_to_utf8(std::string("\x01"
                                                "A\0\xB0\xFF",
                                                5)),
            "\u263A"
            "A \u2591\u00A0");
}

// Where the terminal has no UTF-8: frames in the line-drawing set (double
// lines single), ASCII as itself, a few symbols of the set, '?' for the rest;
// and in plain ASCII the frames as + - |.
TEST(Cp437, NarrowFormsOfSampleBytes) {
  // The flag matters as much as the character: the byte for ~ and byte 0xFA both give ~, but the
  // second is a symbol of the line-drawing set and becomes ? in plain ASCII. Single and double
  // lines share a form, as 0xC4 and 0xCD both give q.
  const struct {
    uint8_t byte;
    char ch;
    bool line_drawing;
    char ascii;
  } cases[] = {
      {'A', 'A', false, 'A'},  {'~', '~', false, '~'},  {' ', ' ', false, ' '},  {0, ' ', false, ' '},
      {0xFF, ' ', false, ' '}, {0xC4, 'q', true, '-'},  {0xCD, 'q', true, '-'},  {0xB3, 'x', true, '|'},
      {0xBA, 'x', true, '|'},  {0xDA, 'l', true, '+'},  {0xC9, 'l', true, '+'},  {0xD5, 'l', true, '+'},
      {0xBF, 'k', true, '+'},  {0xBB, 'k', true, '+'},  {0xC0, 'm', true, '+'},  {0xC8, 'm', true, '+'},
      {0xD9, 'j', true, '+'},  {0xBC, 'j', true, '+'},  {0xC3, 't', true, '+'},  {0xB4, 'u', true, '+'},
      {0xC2, 'w', true, '+'},  {0xC1, 'v', true, '+'},  {0xC5, 'n', true, '+'},  {0xCE, 'n', true, '+'},
      {0xB0, 'a', true, '#'},  {0xB2, 'a', true, '#'},  {0xF8, 'f', true, '?'},  {0xF1, 'g', true, '?'},
      {0xFA, '~', true, '?'},  {0xDB, '#', false, '#'}, {0xDF, '?', false, '?'}, {0x82, '?', false, '?'},
      {0x18, '^', false, '^'}, {0x19, 'v', false, 'v'}, {0x11, '<', false, '<'}, {0x10, '>', false, '>'},
      {0x7F, '?', false, '?'}, {0x1B, '<', false, '<'}, {0x0D, '?', false, '?'}, {0xE1, '?', false, '?'},
  };
  for (const auto& c : cases) {
    const platform::NarrowForm f = platform::cp437_narrow(c.byte);
    EXPECT_EQ(f.ch, c.ch) << "byte " << int{c.byte};
    EXPECT_EQ(f.line_drawing, c.line_drawing) << "byte " << int{c.byte};
    EXPECT_EQ(platform::cp437_ascii(c.byte), c.ascii) << "byte " << int{c.byte};
  }
}

// No byte has a form outside printable ASCII, and every line-drawing form is
// one of the set's characters: nothing else can reach the terminal.
TEST(Cp437, EveryNarrowFormIsPrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    const platform::NarrowForm f = platform::cp437_narrow(static_cast<uint8_t>(b));
    EXPECT_TRUE(f.ch >= 0x20 && f.ch < 0x7F) << b;
    if (f.line_drawing) {
      // Characters below this range look the same in either set, so a form marked as line drawing
      // there would have the wrong flag.
      EXPECT_TRUE(f.ch >= 0x60 && f.ch <= 0x7E) << b;
    }
    const char a = platform::cp437_ascii(static_cast<uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
  }
  EXPECT_EQ(platform::line_drawing_glyph('q'), U'\u2500');
  EXPECT_EQ(platform::line_drawing_glyph('l'), U'\u250C');
  // A character below the set's range comes back unchanged.
  EXPECT_EQ(platform::line_drawing_glyph('A'), U'A');
}

}  // namespace
