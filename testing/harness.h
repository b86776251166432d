// What every test gets: a fresh platform (blank screen, empty key buffer, fake
// clock, terminal layer at its defaults), key typing, screen reading, and a
// temporary current directory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace gvtest {

// Puts the platform into its test state. With input_ends set (the default), a
// program that waits for a key when none is left ends with ProgramEnd(75), so
// a test with too few keys fails instead of hanging.
void reset_platform();
void set_input_ends(bool ends);

// Keys: ordinary bytes, and extended keys as 0 + scan code.
void type_keys(std::string_view bytes);
void type_key(uint8_t code);
void type_extended(uint8_t scan);

// The screen: row r (1-based) as UTF-8, the whole 80 columns, or trimmed of
// trailing spaces; the text at (col,row) of n columns as UTF-8.
std::string screen_row(int row);
std::string screen_row_trimmed(int row);
std::string screen_text_at(int col, int row, int n);
uint8_t cell_char(int col, int row);
uint8_t cell_attr(int col, int row);
int cell_fg(int col, int row);
int cell_bg(int col, int row);
bool cell_blink(int col, int row);
// The whole screen, for failure messages.
std::string screen_dump();

// A fresh directory in $TMPDIR, removed with the object (read-only files and
// folders in it too).
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A fresh directory made current for the test, removed with it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  std::filesystem::path previous_;
  ScratchDir dir_;
};

// Files.
void write_file(const std::string& name, std::string_view bytes);
std::string read_file(const std::string& name);

// Every entry of a folder as a program could change it: the bytes of a file,
// its permissions and its modification and change times to the nanosecond
// (the change time moves with any write, a date set back included).
struct EntryState {
  std::string bytes;
  unsigned mode = 0;
  timespec modified{}, changed{};
  bool operator==(const EntryState& o) const;
};
std::map<std::string, EntryState> folder_state(const std::filesystem::path& dir);

// A parameterised case's name for the test log, made of its description:
// letters and digits kept, anything else '_' (all GoogleTest allows).
std::string case_name(std::string_view text);

// Base for tests that use the platform: reset_platform() before each test.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_platform(); }
};

// Base for tests that also need a temporary current directory.
class FileTest : public PlatformTest {
 protected:
  TempDir dir_;
};

}  // namespace gvtest
