/*
 * Checks the text functions against exact results, with rows on both sides of an edge, such as 19,
 * 20 and 21 letters in 20 columns. The three layout functions share one signature, so a single
 * table and loop serve them. EXPECT_EQ lets the remaining rows run after a failure.
 */
#include "terminal/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace std::string_literals;

// A shorter run is the start of a longer one, so the expected cut of letters(21) can be written as
// letters(19) and the mark.
std::string letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// Must stand above kLayoutCases: objects of one source file are initialised in the order of their
// definition, and the table reads this one.
const std::string kMark(1, terminal::kTruncationMark);

TEST(Text, Spaces) {
  EXPECT_EQ(terminal::spaces(0), "");
  EXPECT_EQ(terminal::spaces(78), std::string(78, ' '));
  EXPECT_EQ(terminal::spaces(255).size(), 255u);
}

using Layout = std::string (*)(std::string_view, uint8_t);

struct LayoutCase {
  const char* name;
  Layout fn;
  std::string text;
  uint8_t width;
  std::string expected;
};

// Expected values that hold NUL bytes need the s suffix, which keeps the literal's full length;
// without it the string would stop at the first NUL.
const LayoutCase kLayoutCases[] = {
    {"centre 12 in 20", terminal::centre, letters(12), 20, "    " + letters(12) + "    "},
    {"centre 13 in 20", terminal::centre, letters(13), 20, "   " + letters(13) + "    "},
    {"centre 19 in 20", terminal::centre, letters(19), 20, letters(19) + " "},
    {"centre 20 in 20", terminal::centre, letters(20), 20, letters(20)},
    {"centre 21 in 20", terminal::centre, letters(21), 20, letters(19) + kMark},
    {"centre empty in 3", terminal::centre, "", 3, "   "},
    {"centre in width 0", terminal::centre, "abc", 0, ""},
    {"pad 10 in 10", terminal::pad_to_width, letters(10), 10, letters(10)},
    {"pad 11 in 10", terminal::pad_to_width, letters(11), 10, letters(9) + kMark},
    {"pad 3 in 6", terminal::pad_to_width, "abc", 6, "abc   "},
    {"pad to width 1", terminal::pad_to_width, "abc", 1, kMark},
    {"pad in width 0", terminal::pad_to_width, "abc", 0, ""},
    {"fixed 3 in 6", terminal::fixed_field, "abc", 6, "abc\0 \0"s},
    {"fixed 4 in 6", terminal::fixed_field, "abcd", 6, "abcd\0\0"s},
    {"fixed 5 in 6", terminal::fixed_field, "abcde", 6, "abcde\0"s},
    {"fixed 6 in 6", terminal::fixed_field, "abcdef", 6, "abcde\0"s},
    {"fixed 9 in 6", terminal::fixed_field, letters(9), 6, "abcde\0"s},
    {"fixed empty in 4", terminal::fixed_field, "", 4, "\0  \0"s},
    {"fixed in width 1", terminal::fixed_field, "abc", 1, "\0"s},
    {"fixed in width 0", terminal::fixed_field, "abc", 0, ""},
};

TEST(Text, Layout) {
  for (const LayoutCase& c : kLayoutCases) {
    // The functions get a view into c.text, so comparing it with a copy shows that they wrote
    // nothing back through the view.
    const std::string source = c.text;
    EXPECT_EQ(c.fn(c.text, c.width), c.expected) << c.name;
    EXPECT_EQ(c.text, source) << c.name;
  }
}

TEST(Text, NumberToText) {
  // INT32_MIN is included because its positive counterpart does not fit in 32 bits, so a
  // conversion that negates first would fail on it.
  const struct {
    int32_t n;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-7, "-7"}, {1000, "1000"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(terminal::number_to_text(c.n), c.text);
}

TEST(Text, TextToNumber) {
  // "$80000000" is 2147483648, one past INT32_MAX, so it must give 0 and not wrap to INT32_MIN.
  // The long row of nines goes far past what number_form holds exactly.
  const struct {
    const char* text;
    int32_t n;
  } cases[] = {
      {"12", 12},
      {"  12", 12},
      {"12 ", 0},
      {"-7", -7},
      {"+7", 7},
      {"007", 7},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"$7FFFFFFF", INT32_MAX},
      {"", 0},
      {" ", 0},
      {"-", 0},
      {"$", 0},
      {"1a", 0},
      {"$G", 0},
      {"0x1F", 0},
      {"1 2", 0},
      {"- 5", 0},
      {"--5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"$80000000", 0},
      {"$FFFFFFFF", 0},
      {"99999999999999999999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal::text_to_number(c.text), c.n) << '"' << c.text << '"';
}

TEST(Text, CaseChangesOnlyTheAsciiLetters) {
  // @ and [ lie just outside A to Z, the backquote and { just outside a to z, so a range wrong by
  // one would change them. Bytes above 127 must pass through whether char is signed or not.
  const std::string mixed = "aZ@[`{09 \x81\x84\x8E\xE9|";
  EXPECT_EQ(terminal::upper_case(mixed), "AZ@[`{09 \x81\x84\x8E\xE9|");
  EXPECT_EQ(terminal::lower_case(mixed), "az@[`{09 \x81\x84\x8E\xE9|");
  EXPECT_EQ(terminal::upper_case("abcdefghijklmnopqrstuvwxyz"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(terminal::lower_case("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "abcdefghijklmnopqrstuvwxyz");
}

}  // namespace
