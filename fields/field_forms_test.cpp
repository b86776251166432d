#include "fields/field_forms.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>

#include "terminal/text.h"

namespace {

using namespace std::string_literals;
using fields::Descriptor;

constexpr uint16_t kPos = 101;  // byte 100

updfile::Block block_of(char fill) {
  updfile::Block b{};
  b.fill(static_cast<uint8_t>(fill));
  return b;
}

std::string bytes_at(const updfile::Block& b, uint16_t pos, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data()) + pos - 1, n);
}

// Test names from a case's description: letters and digits only.
template <class Case>
std::string name_of(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  for (char c : std::string(info.param.what))
    if (std::isalnum(static_cast<unsigned char>(c))) n += c;
  return n + "_" + std::to_string(info.index);
}

// ---- the field edit's store of a typed answer ----

struct AnswerCase {
  const char* what;
  uint8_t width;
  std::string answer;
  std::string bytes;  // the field's bytes, and one byte after it
};

class StoreAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(StoreAnswer, StoresWhatTheFieldEditStores) {
  const AnswerCase& c = GetParam();
  updfile::Block b = block_of('\xAA');
  fields::store_answer(b, {"F", kPos, c.width}, c.answer);
  EXPECT_EQ(bytes_at(b, kPos, c.bytes.size()), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StoreAnswer,
    ::testing::Values(AnswerCase{"byte at its top", 1, "255", "\xFF\xAA"},
                      AnswerCase{"word at its bottom", 2, "-32768", "\x00\x80\xAA"s},
                      AnswerCase{"word hexadecimal", 2, "$FF", "\xFF\x00\xAA"s},
                      AnswerCase{"long negative", 4, "-5", "\xFB\xFF\xFF\xFF\xAA"},
                      AnswerCase{"spaces around and sign", 4, "  +12  ", "\x0C\x00\x00\x00\xAA"s},
                      AnswerCase{"empty number is 0", 1, "", "\x00\xAA"s},
                      // Refused: the field keeps its bytes.
                      AnswerCase{"byte too large", 1, "300", "\xAA\xAA"},
                      AnswerCase{"word too large", 2, "40000", "\xAA\xAA\xAA"},
                      AnswerCase{"letter O for zero", 2, "1O", "\xAA\xAA\xAA"},
                      AnswerCase{"not a number", 2, "abc", "\xAA\xAA\xAA"},
                      AnswerCase{"text laid out in w bytes", 6, "abc", "abc\x00 \x00\xAA"s},
                      AnswerCase{"empty text", 6, "", "\x00    \x00\xAA"s},
                      AnswerCase{"text of w-1 characters", 5, "abcd", "abcd\x00\xAA"s},
                      AnswerCase{"longer text is cut to w-1", 5, "abcdefgh", "abcd\x00\xAA"s},
                      // The character base is not applied: a texts record's field gets the bytes typed.
                      AnswerCase{"text bytes as typed", 5, "Hi|", "Hi|\x00\x00\xAA"s}),
    name_of<AnswerCase>);

// The one rule of the value entry and gvload: a table of answers and widths.
TEST(FitNumber, TakesOnlyANumberThatTheWidthHolds) {
  using V = fields::NumberFit::Verdict;
  struct Case {
    const char* text;
    uint8_t width;
    V verdict;
    int32_t value;
  };
  const Case cases[] = {
      {"0", 1, V::Fits, 0},
      {"255", 1, V::Fits, 255},
      {"256", 1, V::OutOfRange, 0},
      {"-1", 1, V::OutOfRange, 0},
      {"$FF", 1, V::Fits, 255},
      {"$100", 1, V::OutOfRange, 0},
      {"32767", 2, V::Fits, 32767},
      {"32768", 2, V::OutOfRange, 0},
      {"-32768", 2, V::Fits, -32768},
      {"$FFFF", 2, V::OutOfRange, 0},
      {"-$10", 2, V::Fits, -16},
      {"2147483647", 4, V::Fits, INT32_MAX},
      {"-2147483648", 4, V::Fits, INT32_MIN},
      {"2147483648", 4, V::OutOfRange, 0},
      {"99999999999999999999", 4, V::OutOfRange, 0},
      {" 12 ", 2, V::Fits, 12},
      {"12 ", 1, V::Fits, 12},
      {"1O", 2, V::NotANumber, 0},
      {"1 2", 2, V::NotANumber, 0},
      {"", 2, V::NotANumber, 0},
      {"  ", 2, V::NotANumber, 0},
      {"-", 2, V::NotANumber, 0},
      {"$", 2, V::NotANumber, 0},
      {"+-1", 2, V::NotANumber, 0},
      {"$1G", 4, V::NotANumber, 0},
      {"0x10", 4, V::NotANumber, 0},
      {"12", 3, V::NotANumber, 0},
  };
  for (const Case& c : cases) {
    const fields::NumberFit f = fields::fit_number(c.text, c.width);
    EXPECT_EQ(f.verdict, c.verdict) << '"' << c.text << "\" width " << int(c.width);
    EXPECT_EQ(f.value, c.value) << '"' << c.text << "\" width " << int(c.width);
  }
}

TEST(FitNumber, RefusalNamesTheAnswerTheFieldAndItsRange) {
  EXPECT_EQ(fields::fit_refusal(fields::fit_number("300", 1), "300", "LEVEL             "),
            "300 does not fit LEVEL (0 to 255)");
  EXPECT_EQ(fields::fit_refusal(fields::fit_number(" 1O ", 2), " 1O ", "WEIGHT"),
            "1O is not a number for WEIGHT (-32768 to 32767)");
}

TEST(UnusableFields, AreNeverStored) {
  for (const Descriptor& d : {Descriptor{"F", kPos, 3}, Descriptor{"F", kPos, 0}, Descriptor{"F", 0, 2},
                              Descriptor{"F", 2048, 2}, Descriptor{"F", 2000, 50}}) {
    updfile::Block b = block_of('7');
    const updfile::Block before = b;
    fields::store_answer(b, d, "12");
    fields::store_picked(b, d, 12);
    fields::store_line(b, d, "12345", 0, 1);
    EXPECT_EQ(b, before) << d.position << " " << int(d.width);
  }
}

TEST(EntryWidth, IsTheAnswerBoxOfTheFieldEdit) {
  EXPECT_EQ(fields::entry_width({"F", kPos, 1}), 3);
  EXPECT_EQ(fields::entry_width({"F", kPos, 2}), 5);
  EXPECT_EQ(fields::entry_width({"F", kPos, 4}), 10);
  EXPECT_EQ(fields::entry_width({"F", kPos, 5}), 4);
  EXPECT_EQ(fields::entry_width({"F", 1, 255}), 254);
  EXPECT_EQ(fields::entry_width({"F", kPos, 3}), 0);
  EXPECT_EQ(fields::entry_width({"F", 2047, 4}), 0);  // outside the block
}

// ---- the field edit's store of a picked record ----

TEST(StorePicked, SixteenBitsWhateverTheWidth) {
  updfile::Block b = block_of('\xAA');
  fields::store_picked(b, {"F", kPos, 1}, 0x1FF);
  EXPECT_EQ(bytes_at(b, kPos, 2), "\xFF\xAA");  // the low 8 bits
  fields::store_picked(b, {"F", kPos, 2}, 0x1234);
  EXPECT_EQ(bytes_at(b, kPos, 3), "\x34\x12\xAA");
  fields::store_picked(b, {"F", kPos, 4}, 0xFFFF);  // a signed 16-bit number in 32 bits
  EXPECT_EQ(bytes_at(b, kPos, 5), "\xFF\xFF\xFF\xFF\xAA");
  fields::store_picked(b, {"F", kPos, 4}, 7);
  EXPECT_EQ(bytes_at(b, kPos, 5), "\x07\x00\x00\x00\xAA"s);
  b = block_of('\xAA');
  fields::store_picked(b, {"F", kPos, 6}, 0x0102);  // a text field: its first two bytes
  EXPECT_EQ(bytes_at(b, kPos, 7), "\x02\x01\xAA\xAA\xAA\xAA\xAA");
}

// ---- the line editor's store ----

updfile::Block texts_block() {
  updfile::Block b{};
  b[updfile::kTypeOffset] = fields::kTextsType;
  return b;
}

TEST(StoreLine, AddsTheBaseInTextsRecords) {
  updfile::Block b = texts_block();
  fields::store_line(b, {"F", kPos, 5}, "Hi\xFA\xFEx", 32, fields::kTextsType);
  EXPECT_EQ(bytes_at(b, kPos, 5), "\x68\x89\x2A\x00\x98"s);  // the last byte kept: a texts record
  fields::store_line(b, {"F", kPos, 5},
                     "\xE0"
                     "abcd",
                     32, fields::kTextsType);
  EXPECT_EQ(bytes_at(b, kPos, 1), "\x00"s);  // 224 + 32 wraps to 0
}

TEST(StoreLine, EndsOtherFieldsInAZeroByte) {
  updfile::Block b = block_of('\xAA');
  fields::store_line(b, {"F", kPos, 5}, "Hi\xFA\xFEx", 0, 5);
  EXPECT_EQ(bytes_at(b, kPos, 6), "\x48\x69\x0A\x00\x00\xAA"s);
  // A player record whose byte 10 happens to be 9 is no texts record.
  b = texts_block();
  fields::store_line(b, {"F", kPos, 5}, "abcde", 0, 11);
  EXPECT_EQ(bytes_at(b, kPos, 5), "abcd\x00"s);
  // A short line ends in zero bytes.
  b = block_of('\xAA');
  fields::store_line(b, {"F", kPos, 5}, "ab", 0, 5);
  EXPECT_EQ(bytes_at(b, kPos, 6), "ab\x00\x00\x00\xAA"s);
}

TEST(StoreLine, TheTextsRecordIsJudgedAfterTheStore) {
  // A field over the type byte (position 11) that stores another type there:
  // the block is no longer a texts record, so its last byte becomes 0.
  updfile::Block b = texts_block();
  const std::string line = std::string(10, 'a') + "\x01" + std::string(9, 'b');
  fields::store_line(b, {"F", 1, 20}, line, 0, fields::kTextsType);
  EXPECT_EQ(b[updfile::kTypeOffset], 1);
  EXPECT_EQ(b[19], 0);
}

TEST(IsTextsRecord, NeedsTheTextsEditorAndTheTypeByte) {
  const updfile::Block texts = texts_block();
  updfile::Block items{};
  items[updfile::kTypeOffset] = 5;
  EXPECT_TRUE(fields::is_texts_record(texts, fields::kTextsType));
  EXPECT_FALSE(fields::is_texts_record(texts, 11));
  EXPECT_FALSE(fields::is_texts_record(items, fields::kTextsType));
}

// ---- forms with a given base ----

TEST(FormsWithBase, TakeTheBaseGiven) {
  updfile::Block b{};
  const std::string text = "\x68\x89\x2A\x41\x14";
  std::copy(text.begin(), text.end(), b.begin() + kPos - 1);
  const Descriptor d{"F", kPos, 6};
  EXPECT_EQ(fields::display_form(b, d, 32), "Hi\xFA!\x14");
  EXPECT_EQ(fields::display_form(b, d, 0), text);
  EXPECT_EQ(fields::edit_form(b, d, 32), "Hi\xFA!\x14\xFE");
  // A number stored as text reads as a number through the display form.
  const std::string digits = "\x51\x52\x00"s;  // "12" above base 32
  std::copy(digits.begin(), digits.end(), b.begin() + kPos - 1);
  EXPECT_EQ(fields::field_number(b, {"F", kPos, 5}, 32), 12);
  EXPECT_EQ(fields::field_number(b, {"F", kPos, 5}, 0), 0);
}

// A number field's number is what its display form reads back as, at the
// ends of each width's range and for unusable fields.
TEST(FieldNumber, IsTheDisplayFormReadBack) {
  const struct {
    const char* what;
    Descriptor d;
    std::string bytes;
    int32_t number;
  } cases[] = {
      {"byte 0", {"F", kPos, 1}, "\x00"s, 0},
      {"byte 255", {"F", kPos, 1}, "\xFF"s, 255},
      {"word -1", {"F", kPos, 2}, "\xFF\xFF"s, -1},
      {"word -32768", {"F", kPos, 2}, "\x00\x80"s, -32768},
      {"word 32767", {"F", kPos, 2}, "\xFF\x7F"s, 32767},
      {"long lowest", {"F", kPos, 4}, "\x00\x00\x00\x80"s, INT32_MIN},
      {"long highest", {"F", kPos, 4}, "\xFF\xFF\xFF\x7F"s, INT32_MAX},
      {"long 1000", {"F", kPos, 4}, "\xE8\x03\x00\x00"s, 1000},
      {"at the block's end", {"F", 2047, 2}, "\x34\x12"s, 0x1234},
      {"past the block's end", {"F", 2048, 2}, "\x34"s, 0},
      {"at position 0", {"F", 0, 2}, ""s, 0},
  };
  for (const auto& c : cases) {
    updfile::Block b{};
    if (c.d.position > 0) std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + c.d.position - 1);
    EXPECT_EQ(fields::field_number(b, c.d, 0), c.number) << c.what;
    EXPECT_EQ(fields::field_number(b, c.d, 0), terminal::text_to_number(fields::display_form(b, c.d, 0))) << c.what;
  }
}

}  // namespace
