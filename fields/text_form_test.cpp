/*
 * Checks that a text field's bytes and its written value turn into each other without loss, and
 * that malformed values are refused with a message naming the reason. Two parameterized suites
 * take their rows from tables, one of good fields and one of bad values. A last test sends the
 * byte values 1 to 255 through quote and unquote in one string.
 */
#include "fields/text_form.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct FieldCase {
  const char* what;
  // Built from literals with the s suffix: a plain literal would end at its first zero byte.
  std::string bytes;  // the whole field
  int base;
  const char* value;  // as the dump writes it
};

class TextFieldForms : public ::testing::TestWithParam<FieldCase> {};

std::span<const uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST_P(TextFieldForms, WrittenAndReadBackByteForByte) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(fields::text_value(span_of(c.bytes), c.base), c.value);
  // The value does not tell the field's width, as "abc" may come from 3 bytes or from 7, so the
  // width is passed in.
  const fields::FieldBytes back = fields::parse_text_value(c.value, c.base, c.bytes.size());
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(back.bytes, c.bytes);
}

// OtherTail: the text ends at the first zero, 58 59 00 5A follow it, and the last two zeros come
// back from the width. TextsShifted takes 32 off each byte: hex 68 gives 48, "H".
// LineBreakAndHighBytes splits its literal after B7, since the b would be read as one more hex
// digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldForms,
    ::testing::Values(FieldCase{"ZeroFilled", "abc\0\0\0\0"s, 0, R"("abc")"},
                      FieldCase{"Empty", "\0\0\0\0\0"s, 0, R"("")"},
                      FieldCase{"FullNoTerminator", "abcde"s, 0, R"("abcde")"},
                      FieldCase{"FieldEditLayout", "abc\0  \0"s, 0, R"("abc" padded)"},
                      FieldCase{"OtherTail", "ab\0XY\0Z\0\0"s, 0, R"("ab" tail 58 59 00 5A)"},
                      FieldCase{"RepeatedTail", "a\0\x20\x20\x20\x20\x01\0"s, 0, R"("a" tail 20x4 01)"},
                      FieldCase{"QuoteAndBackslash", "say \"hi\" \\o/\0"s, 0, R"("say \"hi\" \\o/")"},
                      FieldCase{"LineBreakAndHighBytes", "a\nb\xFA\x82\x01\0"s, 0,
                                "\"a\xC2\xB7"
                                R"(b\xFA\x82\x01")"},
                      // Texts records: characters plus 32; a stored byte up to 32 is no character.
                      FieldCase{"TextsShifted", "\x68\x89\x2A\x41\0"s, 32, "\"Hi\xC2\xB7!\""},
                      FieldCase{"TextsLowBytes", "\x01\x20\x21\x40\0"s, 32, R"("\x01\x20\x21 ")"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

struct BadCase {
  const char* what;
  const char* value;
  size_t width;
  const char* error_has;
};

class BadTextValues : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadTextValues, AreRefusedWithAReason) {
  const BadCase& c = GetParam();
  const fields::FieldBytes f = fields::parse_text_value(c.value, 0, c.width);
  EXPECT_FALSE(f.ok);
  EXPECT_NE(f.error.find(c.error_has), std::string::npos) << f.error;
}

// The width rows: a padded text must leave a byte for its zero, so 5 characters meet a limit of 4;
// the tail row needs 3 + 1 + 2 = 6 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, BadTextValues,
                         ::testing::Values(BadCase{"NoQuote", "abc", 10, "begins with a quote"},
                                           BadCase{"Unclosed", "\"abc", 10, "no closing quote"},
                                           BadCase{"UnknownEscape", R"("a\n")", 10, "unknown escape"},
                                           BadCase{"ShortHexEscape", R"("a\x4")", 10, "unknown escape"},
                                           BadCase{"RawUtf8", "\"caf\xC3\xA9\"", 10, "not printable ASCII"},
                                           BadCase{"TooLong", R"("abcdef")", 5, "the field holds 5"},
                                           BadCase{"PaddedTooLong", R"("abcde" padded)", 5, "the field holds 4"},
                                           BadCase{"TailTooLong", R"("abc" tail 41 42)", 5, "holds 5"},
                                           BadCase{"TailNotHex", R"("abc" tail 4G)", 10, "hexadecimal"},
                                           BadCase{"TailZeroCount", R"("abc" tail 41x0)", 10, "repeat count"},
                                           BadCase{"Trailing", R"("abc" x)", 10, "only \"padded\""}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST(Quote, EscapesEveryByteThatIsNotPrintableAscii) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string q = fields::quote(all, 0);
  // Only byte 10 shows as non-ASCII, as C2 B7. The stored bytes C2 and B7 come out as ASCII
  // escapes, so unquote can tell them apart.
  for (const char ch : q) {
    const auto c = static_cast<unsigned char>(ch);
    EXPECT_TRUE(c < 128 || c == 0xC2 || c == 0xB7) << int(c);
  }
  const fields::Unquoted u = fields::unquote(q, 0, 0);
  ASSERT_TRUE(u.ok) << u.error;
  EXPECT_EQ(u.stored, all);
}

}  // namespace
