/*
 * Pins down how input bytes become file records, what a Reader gives past its end, and how an
 * InputRun starts and ends. The section tests build their input with sec and pass it through
 * sections, which uses two shapes of 4 and 3 bytes. The last test goes through the real platform
 * keyboard and changes the current folder.
 */
#include "fuzz/fuzz_support.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/keyboard.h"
#include "platform/program.h"
#include "testing/harness.h"

namespace {

using namespace std::string_literals;

const std::array<fuzz::FileShape, 2> kShapes = {{{"A", 4}, {"B", 3}}};

// The images own copies of their bytes, so the result may outlive input.
std::vector<fuzz::FileImage> sections(const std::string& input) {
  fuzz::Reader in(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  return fuzz::read_sections(in, kShapes);
}

// A section: its tag, the length it asks for, and the bytes the input holds.
std::string sec(uint8_t tag, uint16_t length, const std::string& bytes) {
  // The braces build the string from three characters, so zero bytes in the header are kept.
  return std::string{static_cast<char>(tag), static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)} + bytes;
}

TEST(FuzzSections, RecordsGetTheirZerosAndTagsWrapAround) {
  // Tag 3 is shape 1 and takes 3 of the 5 bytes asked; tag 2 is shape 0.
  const auto files = sections(sec(0, 2, "xy") + sec(3, 5, "pqr") + sec(2, 0, ""));
  EXPECT_TRUE(files[0].present);
  // Two bytes and two zeros from the first section, then four zeros from the one with tag 2 and
  // length 0.
  EXPECT_EQ(files[0].bytes, "xy\0\0\0\0\0\0"s);
  EXPECT_TRUE(files[1].present);
  EXPECT_EQ(files[1].bytes, "pqr");
}

TEST(FuzzSections, ASectionCutShortIsALastRecordCutShort) {
  const auto files = sections(sec(0, 1, "z") + sec(0, 4, "ab"));
  EXPECT_EQ(files[0].bytes, "z\0\0\0ab"s);
  EXPECT_FALSE(files[1].present);
}

TEST(FuzzSections, AnInputCutInsideTheHeaderMakesTheFileWithNoBytes) {
  // Length 2 is asked for and no byte is left, so no zeros are added.
  const auto files = sections("\x01\x02"s);
  EXPECT_TRUE(files[1].present);
  EXPECT_EQ(files[1].bytes, "");
}

TEST(FuzzReader, ReadsPastTheEndGiveZerosAndEmptyViews) {
  const uint8_t data[] = {7, 1};
  fuzz::Reader in(data, sizeof data);
  EXPECT_EQ(in.byte(), 7);
  // Only the low byte 1 is left; the high one reads as 0.
  EXPECT_EQ(in.u16(), 1);
  EXPECT_EQ(in.byte(), 0);
  EXPECT_TRUE(in.take(5).empty());
}

TEST(FuzzInputRun, EndsAKeyWaitWhenTheKeysRunOutAndLeavesItsFolder) {
  const auto before = std::filesystem::current_path();
  {
    const fuzz::InputRun run;
    EXPECT_NE(std::filesystem::current_path(), before);
    fuzz::write_file("X", "1");
    fuzz::push_keys("\x01", fuzz::editor_keys());  // Down: an extended key
    // An extended key comes out in two reads, 0 and then its scan code, so the third read finds
    // the buffer empty.
    EXPECT_EQ(platform::read_key(), 0);
    EXPECT_EQ(platform::read_key(), platform::scan::Down);
    EXPECT_THROW(platform::read_key(), platform::ProgramEnd);
  }
  EXPECT_EQ(std::filesystem::current_path(), before);
  const fuzz::InputRun again;
  EXPECT_FALSE(std::filesystem::exists("X"));  // each input starts in an empty folder
}

}  // namespace
