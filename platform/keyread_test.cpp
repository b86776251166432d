#include "platform/keyread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "testing/harness.h"

namespace {

namespace scan = platform::scan;

std::string ext(uint8_t scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// A reader on a pipe that the test writes, on a standing fake clock: the
// time the program spends busy between two reads is what the test moves it.
class KeyReadTest : public gvtest::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    platform::use_fake_clock(0, 0);
    ASSERT_EQ(pipe2(in_, O_NONBLOCK), 0);
    reader_.fd = in_[0];
  }
  void TearDown() override {
    for (int fd : in_)
      if (fd >= 0) close(fd);
    PlatformTest::TearDown();
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(in_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void end_input() {
    close(in_[1]);
    in_[1] = -1;
  }
  // One read step that does not wait.
  std::string read_step() {
    std::string keys;
    platform::read_keys(reader_, 0, keys);
    return keys;
  }

  int in_[2] = {-1, -1};
  platform::KeyReader reader_;
};

// Every sequence of more than one byte that the decoder knows, and its key.
struct Sequence {
  const char* name;
  std::string bytes;
  std::string keys;
};

const Sequence kSequences[] = {
    {"CSI Up", "\x1b[A", ext(scan::Up)},
    {"CSI Down", "\x1b[B", ext(scan::Down)},
    {"CSI Right", "\x1b[C", ext(scan::Right)},
    {"CSI Left", "\x1b[D", ext(scan::Left)},
    {"CSI Home", "\x1b[H", ext(scan::Home)},
    {"CSI End", "\x1b[F", ext(scan::End)},
    {"SS3 Up", "\x1bOA", ext(scan::Up)},
    {"SS3 Home", "\x1bOH", ext(scan::Home)},
    {"SS3 F1", "\x1bOP", ext(scan::F1)},
    {"SS3 F2", "\x1bOQ", ext(scan::F2)},
    {"SS3 F3", "\x1bOR", ext(scan::F3)},
    {"SS3 F4", "\x1bOS", ext(scan::F4)},
    {"keypad Enter", "\x1bOM", "\r"},
    {"keypad 7", "\x1bOw", "7"},
    {"modified cursor key", "\x1b[1;5A", ext(scan::Up)},
    {"modified F1", "\x1b[1;2P", ext(scan::F1)},
    {"rxvt Shift+Up", "\x1b[a", ext(scan::Up)},
    {"rxvt SS3 Ctrl+Down", "\x1bOb", ext(scan::Down)},
    {"Home 1~", "\x1b[1~", ext(scan::Home)},
    {"Ins", "\x1b[2~", ext(scan::Ins)},
    {"Del", "\x1b[3~", ext(scan::Del)},
    {"End 4~", "\x1b[4~", ext(scan::End)},
    {"PgUp", "\x1b[5~", ext(scan::PgUp)},
    {"PgDn", "\x1b[6~", ext(scan::PgDn)},
    {"F5", "\x1b[15~", ext(scan::F5)},
    {"F8", "\x1b[19~", ext(scan::F8)},
    {"F10", "\x1b[21~", ext(scan::F10)},
    {"F12", "\x1b[24~", ext(scan::F12)},
    {"modified F5", "\x1b[15;5~", ext(scan::F5)},
    {"rxvt Ctrl+PgUp", "\x1b[5^", ext(scan::PgUp)},
    {"rxvt Shift+Ins", "\x1b[2$", ext(scan::Ins)},
    {"rxvt Ctrl+Shift+Del", "\x1b[3@", ext(scan::Del)},
    {"Linux F1", "\x1b[[A", ext(scan::F1)},
    {"Linux F5", "\x1b[[E", ext(scan::F5)},
    {"UTF-8 of two bytes", "\xc3\xa9", "\x82"},
    {"UTF-8 of three bytes", "\xe2\x95\x94", "\xc9"},
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class SplitSequence : public KeyReadTest, public ::testing::WithParamInterface<Sequence> {};

// The program reads the first part, is busy for far longer than the escape
// delay, and meanwhile the rest has come: the rest finishes the key.
TEST_P(SplitSequence, TheRestWaitingFinishesItHoweverLongTheProgramWasBusy) {
  const Sequence& s = GetParam();
  for (size_t cut = 1; cut < s.bytes.size(); ++cut) {
    SCOPED_TRACE("cut after byte " + std::to_string(cut));
    send(s.bytes.substr(0, cut));
    std::string keys = read_step();
    platform::advance_fake_clock(40 * reader_.escape_delay_ms);
    send(s.bytes.substr(cut) + "x");
    keys += read_step();
    EXPECT_EQ(keys, s.keys + "x");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKnownSequence, SplitSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& param_info) { return gvtest::case_name(param_info.param.name); });

TEST_F(KeyReadTest, AScriptInChunksCutInsideEverySequenceLosesNoKey) {
  // The whole table typed one after another, read a chunk at a time, each
  // chunk ending inside a sequence, with the program busy between chunks.
  std::string script, expected;
  for (const Sequence& s : kSequences) {
    script += s.bytes;
    expected += s.keys;
  }
  std::string keys;
  size_t at = 0;
  for (const Sequence& s : kSequences) {
    const size_t cut = at + (s.bytes.size() + 1) / 2;  // inside s
    send(script.substr(at, cut - at));
    at = cut;
    keys += read_step();
    platform::advance_fake_clock(100);
  }
  send(script.substr(at));
  keys += read_step();
  EXPECT_EQ(keys, expected);
}

TEST_F(KeyReadTest, ALoneEscIsTheEscKeyOnceTheDelayPassesWithNothingWaiting) {
  send("\x1b");
  EXPECT_EQ(read_step(), "");
  // Busy for long: the delay starts only when a look finds nothing waiting.
  platform::advance_fake_clock(1000);
  EXPECT_EQ(read_step(), "");
  platform::advance_fake_clock(reader_.escape_delay_ms - 10);
  EXPECT_EQ(read_step(), "");
  platform::advance_fake_clock(10);
  EXPECT_EQ(read_step(), "\x1b");
  // What comes later is keys of its own.
  send("[A");
  EXPECT_EQ(read_step(), "[A");
}

TEST_F(KeyReadTest, AnEscapeDelayOfZeroStillReadsWhatIsWaiting) {
  reader_.escape_delay_ms = 0;
  send("\x1b[");
  EXPECT_EQ(read_step(), "");
  send("B");
  EXPECT_EQ(read_step(), ext(scan::Down));
  send("\x1b");
  EXPECT_EQ(read_step(), "");
  EXPECT_EQ(read_step(), "\x1b");
}

TEST_F(KeyReadTest, TheEndOfTheInputFinishesWhatWasBegun) {
  send("a\x1b");
  EXPECT_EQ(read_step(), "a");
  end_input();
  EXPECT_EQ(read_step(), "\x1b");
  EXPECT_TRUE(reader_.ended);
  EXPECT_EQ(read_step(), "");
}

TEST_F(KeyReadTest, AByteOnTheWakePipeEndsTheWait) {
  int wake[2];
  ASSERT_EQ(pipe2(wake, O_NONBLOCK), 0);
  reader_.wake_fd = wake[0];
  ASSERT_EQ(write(wake[1], "\1\1", 2), 2);
  std::string keys;
  platform::read_keys(reader_, platform::kWaitLongest, keys);  // would wait for ever without the wake-up
  EXPECT_EQ(keys, "");
  char b;
  EXPECT_EQ(read(wake[0], &b, 1), -1) << "the wake pipe is drained";
  // Input waiting comes first.
  send("k");
  ASSERT_EQ(write(wake[1], "\1", 1), 1);
  platform::read_keys(reader_, platform::kWaitLongest, keys);
  EXPECT_EQ(keys, "k");
  close(wake[0]);
  close(wake[1]);
}

}  // namespace
