#include "terminal/session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/input.h"
#include "testing/harness.h"

namespace {

constexpr int32_t hms(int h, int m, int s = 0, int hundredths = 0) {
  return h * 3'600'000 + m * 60'000 + s * 1'000 + hundredths * 10;
}

// Tests move a standing clock themselves.
class SessionTest : public gvtest::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    platform::use_fake_clock(hms(10, 0), 0);
  }
};

// One time check at the given reading; true when it ended the program.
bool expires_at(int32_t reading) {
  platform::set_fake_clock(reading);
  try {
    terminal::time_check();
  } catch (const platform::ProgramEnd& e) {
    EXPECT_EQ(e.code, 0);
    return true;
  }
  return false;
}

struct Check {
  int32_t reading;
  bool expires;
};

struct LimitCase {
  const char* name;
  int32_t limit;
  bool inactivity_timeout;
  std::vector<Check> checks;  // in order; the program ends at most at the last
};

std::vector<Check> every_minute(int h, int from, int to) {
  std::vector<Check> out;
  for (int m = from; m <= to; ++m) out.push_back({hms(h, m), false});
  return out;
}

std::vector<Check> operator+(std::vector<Check> a, const std::vector<Check>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const LimitCase kLimitCases[] = {
    {"1440 from 10:00 runs out after midnight at 10:00:00.01",
     1440,
     false,
     {{hms(10, 0), false},
      {hms(10, 0, 0, 1), false},
      {hms(18, 0), false},
      {hms(23, 59, 59, 99), false},
      {hms(0, 0), false},
      {hms(9, 59, 59, 99), false},
      {hms(10, 0), false},
      {hms(10, 0, 0, 1), true}}},
    {"above 1440 counts as 1440",
     5000,
     false,
     {{hms(10, 0), false}, {hms(23, 0), false}, {hms(1, 0), false}, {hms(10, 0), false}, {hms(10, 0, 0, 1), true}}},
    {"0 never runs out, not even by inactivity", 0, true,
     every_minute(10, 0, 15) +
         std::vector<Check>{
             {hms(23, 59, 59, 99), false}, {hms(0, 0), false}, {hms(10, 0, 0, 1), false}, {hms(10, 30), false}}},
    {"a deadline on the same day", 30, false, {{hms(10, 0), false}, {hms(10, 29, 59, 99), false}, {hms(10, 30), true}}},
    {"a deadline past midnight waits for midnight",
     900,
     false,
     {{hms(10, 0), false},
      {hms(23, 0), false},
      {hms(23, 59, 59, 99), false},
      {hms(0, 30), false},
      {hms(1, 0), false},
      {hms(1, 0, 0, 1), true}}},
    {"the first check after midnight may already be late",
     900,
     false,
     {{hms(10, 0), false}, {hms(22, 0), false}, {hms(2, 0), true}}},
    {"after midnight the deadline holds for the rest of the day",
     900,
     false,
     {{hms(10, 0), false}, {hms(22, 0), false}, {hms(0, 30), false}, {hms(23, 0), true}}},
    {"inactivity ends at the check after the tenth minute change", 1440, true,
     std::vector<Check>{{hms(10, 0), false}, {hms(10, 0, 30), false}} + every_minute(10, 1, 9) +
         std::vector<Check>{{hms(10, 9, 0, 1), true}}},
    {"inactivity with a deadline on the same day", 30, true,
     every_minute(10, 0, 9) + std::vector<Check>{{hms(10, 9, 30), true}}},
    {"inactivity off leaves only the limit", 1440, false,
     every_minute(10, 0, 59) + std::vector<Check>{{hms(23, 59), false}, {hms(0, 1), false}}},
};

TEST_F(SessionTest, TimeLimit) {
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.name);
    terminal::terminal_start();
    terminal::session().time_limit = c.limit;
    terminal::session().inactivity_timeout = c.inactivity_timeout;
    for (size_t i = 0; i < c.checks.size(); ++i) {
      const bool expired = expires_at(c.checks[i].reading);
      EXPECT_EQ(expired, c.checks[i].expires) << "check " << i << " at " << c.checks[i].reading;
      if (expired) break;
    }
  }
}

TEST_F(SessionTest, LimitAbove1440IsSetBackAtTheNextCheck) {
  terminal::session().time_limit = 2000;
  expires_at(hms(10, 0));
  EXPECT_EQ(terminal::session().time_limit, 1440);
}

TEST_F(SessionTest, AKeyRestartsTheInactivityCount) {
  for (int m = 0; m <= 9; ++m) ASSERT_FALSE(expires_at(hms(10, m)));
  terminal::reset_inactivity();
  EXPECT_FALSE(expires_at(hms(10, 9, 30)));
  for (int m = 10; m <= 19; ++m) ASSERT_FALSE(expires_at(hms(10, m))) << m;
  EXPECT_TRUE(expires_at(hms(10, 19, 0, 1)));
}

TEST_F(SessionTest, ANewLimitCountsFromTheCheckThatSeesIt) {
  terminal::session().inactivity_timeout = false;
  EXPECT_FALSE(expires_at(hms(10, 0)));
  terminal::session().time_limit = 5;
  EXPECT_FALSE(expires_at(hms(11, 0)));
  EXPECT_FALSE(expires_at(hms(11, 4, 59, 99)));
  EXPECT_TRUE(expires_at(hms(11, 5)));
}

// Time checks a minute apart, as an idle key wait makes them, while the wall
// clock shows wall(m) at minute m: the minute of the check that ended the
// program, or -1 when none did within 26 hours.
int minute_of_expiry(const std::function<int32_t(int)>& wall) {
  terminal::terminal_start();
  terminal::session().inactivity_timeout = false;
  for (int m = 0; m <= 26 * 60; ++m) {
    platform::set_fake_wall_clock(wall(m));
    try {
      terminal::time_check();
    } catch (const platform::ProgramEnd&) {
      return m;
    }
    platform::advance_fake_clock(60'000);
  }
  return -1;
}

struct WallCase {
  const char* name;
  std::function<int32_t(int)> wall;
};

int32_t minutes(int m) { return m * 60'000; }

const WallCase kWallCases[] = {
    {"a wall clock that keeps time", [](int m) { return hms(10, 0) + minutes(m); }},
    {"set back 90 s", [](int m) { return hms(10, 0) + minutes(m) - (m >= 2 ? 90'000 : 0); }},
    {"set back an hour", [](int m) { return hms(10, 0) + minutes(m) - (m >= 30 ? minutes(60) : 0); }},
    {"set on an hour", [](int m) { return hms(10, 0) + minutes(m) + (m >= 30 ? minutes(60) : 0); }},
    {"set to just before midnight",
     [](int m) { return m < 5 ? hms(10, 0) + minutes(m) : hms(23, 59, 59) + minutes(m - 5); }},
    {"set back past midnight", [](int m) { return m < 5 ? hms(0, 2) + minutes(m) : hms(23, 58) + minutes(m - 5); }},
};

TEST_F(SessionTest, TheLimitRunsOutADayAndTenMsAfterTheFirstCheckWhateverTheWallClockDoes) {
  for (const WallCase& c : kWallCases) {
    SCOPED_TRACE(c.name);
    platform::use_fake_clock(c.wall(0), 0);
    // The first check at or after 24 hours and 10 ms.
    EXPECT_EQ(minute_of_expiry(c.wall), 24 * 60 + 1);
  }
}

TEST_F(SessionTest, AWallClockSetBack50MsBetweenTwoChecksEndsNothing) {
  terminal::session().inactivity_timeout = false;
  EXPECT_FALSE(expires_at(hms(10, 0)));
  EXPECT_FALSE(expires_at(hms(10, 0, 1)));
  platform::set_fake_wall_clock(hms(10, 0, 0, 95));
  platform::advance_fake_clock(10);
  try {
    terminal::time_check();
  } catch (const platform::ProgramEnd&) {
    FAIL() << "the step back was taken for a day gone by";
  }
}

// The local time of central Europe, its rules written out so that no zone
// data is needed.
class CentralEuropeanTime {
 public:
  CentralEuropeanTime() {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    if (had_) saved_ = tz;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  ~CentralEuropeanTime() {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

TEST_F(SessionTest, TheLimitRunsItsDayAcrossBothChangesOfSummerTime) {
  CentralEuropeanTime zone;
  // 02:59 summer time on 27 October 2024 (an hour later the clocks show 02:59
  // again), and 01:59 on 30 March 2025 (a minute later they show 03:00).
  for (const time_t start : {time_t{1'729'990'740}, time_t{1'743'296'340}}) {
    SCOPED_TRACE(start);
    const auto wall = [start](int m) { return platform::reading_at(start + time_t{m} * 60, 0); };
    platform::use_fake_clock(wall(0), 0);
    EXPECT_EQ(minute_of_expiry(wall), 24 * 60 + 1);
  }
}

TEST_F(SessionTest, InactivityCountsMinutesPassedNotMinutesTheWallClockJumps) {
  // A check every 30 s, the wall clock set an hour on and back in turn.
  platform::use_fake_clock(hms(10, 0), 0);
  for (int check = 0; check < 40; ++check) {
    platform::set_fake_wall_clock(hms(10, 0) + check * 30'000 + (check % 2 ? minutes(60) : 0));
    try {
      terminal::time_check();
    } catch (const platform::ProgramEnd&) {
      // The check after the tenth minute change: 9 minutes 30 seconds on.
      EXPECT_EQ(check, 19);
      return;
    }
    platform::advance_fake_clock(30'000);
  }
  FAIL() << "inactivity never ended the program";
}

struct QuietCase {
  const char* name;
  int32_t limit;
  std::vector<int32_t> checks;  // readings of the checks, in order
  int32_t wait;                 // time_check_wait_ms after the last
};

const QuietCase kQuietCases[] = {
    {"to the next whole minute", 1440, {hms(10, 0, 20)}, 40'000},
    {"a whole minute on a minute", 1440, {hms(10, 0)}, 60'000},
    {"to a deadline before the next minute", 30, {hms(10, 0, 12, 34), hms(10, 30)}, 12'340},
    {"a deadline past midnight before midnight", 900, {hms(10, 0, 12, 34), hms(23, 59, 30)}, 30'000},
    {"a deadline past midnight after midnight", 900, {hms(10, 0, 12, 34), hms(23, 0), hms(1, 0)}, 12'350},
    {"no limit: the minute still counts for inactivity", 0, {hms(10, 5, 30)}, 30'000},
    {"to the minute at midnight", 1440, {hms(10, 0), hms(23, 59, 59, 99)}, 10},
};

TEST_F(SessionTest, AKeyWaitSleepsUntilTheCheckCanAnswerOtherwise) {
  for (const QuietCase& c : kQuietCases) {
    SCOPED_TRACE(c.name);
    terminal::terminal_start();
    terminal::session().time_limit = c.limit;
    terminal::session().inactivity_timeout = false;
    platform::use_fake_clock(c.checks.front(), 0);
    for (int32_t reading : c.checks) EXPECT_FALSE(expires_at(reading));
    EXPECT_EQ(terminal::time_check_wait_ms(), c.wait);
  }
  // Before the first check: soon.
  terminal::terminal_start();
  EXPECT_EQ(terminal::time_check_wait_ms(), 10);
}

TEST_F(SessionTest, PausesAreSkippedWhereTheyShowNothing) {
  const int64_t before = platform::elapsed_ms();
  platform::set_pauses_shown(false);
  terminal::wait_ms(3000);
  platform::set_pauses_shown(true);
  EXPECT_EQ(platform::elapsed_ms(), before);
  terminal::wait_ms(3000);
  EXPECT_EQ(platform::elapsed_ms(), before + 3000);
}

TEST_F(SessionTest, APauseSleepsToItsEndInOneGo) {
  platform::use_fake_clock(hms(10, 0), 0);
  const int64_t before = platform::elapsed_ms();
  terminal::wait_ms(25);  // the first reading at or after 25 ms: 30 ms on
  EXPECT_EQ(platform::elapsed_ms() - before, 30);
  // The wall clock set back meanwhile changes nothing: only the start is read.
  platform::set_fake_wall_clock(hms(9, 0));
  terminal::wait_ms(500);
  EXPECT_EQ(platform::elapsed_ms() - before, 530);
}

TEST_F(SessionTest, ExpiryShowsTheMessageWaitsThreeSecondsAndEndsWithZero) {
  try {
    terminal::time_expire();
    FAIL() << "time_expire returned";
  } catch (const platform::ProgramEnd& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(gvtest::screen_row_trimmed(1), "Time expired!");
  EXPECT_EQ(gvtest::cell_fg(1, 1), 12);
  EXPECT_EQ(platform::where_x(), 1);
  EXPECT_EQ(platform::where_y(), 2);
  EXPECT_EQ(platform::clock_reading(), hms(10, 0, 3));
}

// Key waits: an input source that brings no key and moves the clock on each
// time the wait idles, and counts how often it did.
std::vector<int32_t> g_readings;  // the clock after each idle, in order
size_t g_idles = 0;
int32_t g_jump = 0;
size_t g_key_after = 0;  // with g_jump: type "x" after this many idles (0: never)

void moving_source(int wait_ms) {
  if (wait_ms == 0) return;
  ++g_idles;
  if (g_jump != 0) {
    platform::advance_fake_clock(g_jump);
    if (g_idles == g_key_after) platform::key_push('x');
  } else if (g_idles <= g_readings.size()) {
    platform::set_fake_clock(g_readings[g_idles - 1]);
  } else {
    platform::end_program(platform::kExitInputEnded, "no more readings");
  }
}

class KeyWaitTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    g_readings.clear();
    g_idles = 0;
    g_jump = 0;
    g_key_after = 0;
    platform::set_input_source(moving_source);
  }
  // The exit code that ended the key wait, or -1 when it returned.
  int wait_for_key() {
    try {
      terminal::key_input("@NOECHO");
    } catch (const platform::ProgramEnd& e) {
      return e.code;
    }
    return -1;
  }
};

TEST_F(KeyWaitTest, TimeLimitEndsTheWaitOnlyAfterMidnightAtTheDeadline) {
  terminal::session().inactivity_timeout = false;
  g_readings = {hms(10, 0, 0, 1), hms(23, 59, 59, 99), hms(0, 0), hms(9, 59, 59, 99), hms(10, 0), hms(10, 0, 0, 1)};
  EXPECT_EQ(wait_for_key(), 0);
  EXPECT_EQ(g_idles, g_readings.size());  // ended at the last reading, none before
  EXPECT_EQ(gvtest::screen_row_trimmed(1), "Time expired!");
}

TEST_F(KeyWaitTest, TimeLimitEndsTheFirstWaitAfterADayAndTenMs) {
  terminal::session().inactivity_timeout = false;
  g_jump = 60'000;
  EXPECT_EQ(wait_for_key(), 0);
  // The check that ended it read 10:00 plus g_idles minutes: the first at or
  // after 24 h and 10 ms.
  const int64_t waited = int64_t{g_jump} * static_cast<int64_t>(g_idles);
  EXPECT_GE(waited, int64_t{platform::kDayMs} + 10);
  EXPECT_LT(waited - g_jump, int64_t{platform::kDayMs} + 10);
}

TEST_F(KeyWaitTest, InactivityEndsAKeyWaitAfterTenMinuteChanges) {
  // The harness clock: 10 ms on every reading, no key ever.
  gvtest::reset_platform();
  gvtest::set_input_ends(false);
  try {
    terminal::key_input("@NOECHO");
    FAIL() << "returned without a key";
  } catch (const platform::ProgramEnd& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(gvtest::screen_row_trimmed(1), "Time expired!");
  // The first check counted one change; the ninth minute's first reading
  // brought the tenth; the check after it ended the wait, then 3 s passed.
  const int32_t now = platform::clock_reading();
  EXPECT_GE(now, hms(10, 9, 3));
  EXPECT_LT(now, hms(10, 9, 4));
}

TEST_F(KeyWaitTest, InactivityOffLetsTheWaitGoOn) {
  terminal::session().inactivity_timeout = false;
  g_jump = 60'000;
  g_key_after = 30;
  EXPECT_EQ(wait_for_key(), -1);
  EXPECT_EQ(g_idles, 30u);
}

TEST_F(KeyWaitTest, AKeyInTheWaitRestartsTheInactivityCount) {
  // Nine minutes, a key, nine more: no end, as no ten changes came without a key.
  g_jump = 60'000;
  g_key_after = 9;
  EXPECT_EQ(wait_for_key(), -1);
  g_idles = 0;
  EXPECT_EQ(wait_for_key(), -1);
  EXPECT_EQ(g_idles, 9u);
}

struct WaitCase {
  const char* name;
  int32_t start;
  int32_t ms;
  int32_t step;
  int32_t end_from, end_to;  // the clock just after the wait, inclusive
};

const WaitCase kWaitCases[] = {
    {"3000 across midnight ends at 00:00:01.51", hms(23, 59, 58, 50), 3000, 0, hms(0, 0, 1, 51), hms(0, 0, 1, 51)},
    {"the same with 10 ms per reading", hms(23, 59, 58, 50), 3000, 10, hms(0, 0, 1, 51), hms(0, 0, 1, 61)},
    {"on the same day", hms(10, 0), 500, 0, hms(10, 0, 0, 50), hms(10, 0, 0, 50)},
    {"0 returns at once", hms(10, 0), 0, 0, hms(10, 0), hms(10, 0)},
    {"to the last hundredth of the day", hms(23, 59, 59, 98), 10, 0, hms(23, 59, 59, 99), hms(23, 59, 59, 99)},
    {"one past it waits for midnight", hms(23, 59, 59, 99), 10, 0, hms(0, 0, 0, 1), hms(0, 0, 0, 1)},
    // A reading that jumps past midnight ends a same-day wait instead of
    // letting it run for a day.
    {"a clock that skips midnight", hms(23, 59, 59, 40), 500, 1000, hms(0, 0), hms(0, 0, 2)},
};

TEST_F(SessionTest, WaitMs) {
  for (const WaitCase& c : kWaitCases) {
    SCOPED_TRACE(c.name);
    platform::use_fake_clock(c.start, c.step);
    terminal::wait_ms(c.ms);
    const int32_t now = platform::clock_reading();
    EXPECT_GE(now, c.end_from);
    EXPECT_LE(now, c.end_to);
  }
}

TEST_F(SessionTest, WaitMsOnTheRealClockTakesItsTime) {
  platform::use_real_clock();
  const auto before = std::chrono::steady_clock::now();
  terminal::wait_ms(50);
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_GE(took, std::chrono::milliseconds(40));  // the first hundredth may be partly gone
}

TEST_F(SessionTest, HideThenRestoreLeavesTheShape) {
  platform::set_cursor_shape(6, 7);
  terminal::hide_cursor();
  uint8_t start = 0, end = 0;
  platform::get_cursor_shape(start, end);
  EXPECT_EQ(start, 255);
  EXPECT_EQ(end, 255);
  EXPECT_FALSE(platform::cursor_shown());
  terminal::restore_cursor();
  platform::get_cursor_shape(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
  EXPECT_TRUE(platform::cursor_shown());
}

TEST_F(SessionTest, HidingTwiceKeepsTheCursorHiddenAfterRestore) {
  platform::set_cursor_shape(0, 13);
  terminal::hide_cursor();
  terminal::hide_cursor();
  terminal::restore_cursor();
  EXPECT_FALSE(platform::cursor_shown());
}

}  // namespace
