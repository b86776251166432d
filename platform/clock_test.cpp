/*
 * Checks the platform clocks, mostly through the fake one, whose state is shared by the whole
 * process, so each test that reads it sets it first with use_fake_clock. That call sets the wall
 * clock and the step but leaves the elapsed count where it was, so elapsed time is compared with a
 * value taken at the start. The last two tests check the conversion to local time under a fixed
 * zone, and the real clock against the C library.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "testing/harness.h"

namespace {

constexpr int32_t hms(int h, int m, int s, int hundredths = 0) {
  return h * 3'600'000 + m * 60'000 + s * 1'000 + hundredths * 10;
}

class ClockTest : public gvtest::PlatformTest {};

TEST_F(ClockTest, FakeClockAdvancesByItsStepOnEveryReading) {
  platform::use_fake_clock(hms(10, 0, 0), 10);
  // A reading is taken before its step is added, so the first one shows the starting time itself.
  EXPECT_EQ(platform::clock_reading(), hms(10, 0, 0));
  EXPECT_EQ(platform::clock_reading(), hms(10, 0, 0, 1));
  EXPECT_EQ(platform::clock_reading(), hms(10, 0, 0, 2));
}

TEST_F(ClockTest, FakeClockWithoutStepStandsStillUntilMoved) {
  platform::use_fake_clock(hms(12, 30, 0), 0);
  EXPECT_EQ(platform::clock_reading(), hms(12, 30, 0));
  EXPECT_EQ(platform::clock_reading(), hms(12, 30, 0));
  platform::advance_fake_clock(1'500);
  EXPECT_EQ(platform::clock_reading(), hms(12, 30, 1, 50));
  // The target is earlier in the day than 12:30:01.50, so time runs forward past midnight to reach
  // it; it never goes back.
  platform::set_fake_clock(hms(1, 2, 3, 4));
  EXPECT_EQ(platform::clock_reading(), hms(1, 2, 3, 4));
  platform::clock_sleep(250);  // moves fake time instead of sleeping
  EXPECT_EQ(platform::clock_reading(), hms(1, 2, 3, 29));
}

TEST_F(ClockTest, FakeClockWrapsAtMidnight) {
  // 86,399,990 + 10 is a whole day, which wraps to 0.
  platform::use_fake_clock(platform::kLastReading, 10);
  EXPECT_EQ(platform::clock_reading(), hms(23, 59, 59, 99));
  EXPECT_EQ(platform::clock_reading(), 0);
  EXPECT_EQ(platform::clock_reading(), 10);

  platform::use_fake_clock(hms(23, 59, 59), 0);
  platform::advance_fake_clock(3'000);
  EXPECT_EQ(platform::clock_reading(), hms(0, 0, 2));
  // The argument is wrapped as well: from 2,000 the clock passes 86,398,020 ms, and 86,400,020
  // less a day is 20.
  platform::set_fake_clock(platform::kDayMs + 20);
  EXPECT_EQ(platform::clock_reading(), 20);
}

TEST_F(ClockTest, ReadingsAreWholeHundredthsYetSmallStepsAddUp) {
  platform::use_fake_clock(hms(8, 0, 0), 4);
  int32_t last = 0;
  // Readings fall at 0, 4, 8, 12, 16 and 20 ms and show 0, 0, 0, 10, 10 and 20. If the rounded
  // value were kept, steps of 4 would never add up.
  for (int i = 0; i < 6; ++i) {
    last = platform::clock_reading();
    EXPECT_EQ(last % 10, 0);
  }
  EXPECT_EQ(last, hms(8, 0, 0, 2));  // 20 ms after five steps of 4
}

TEST_F(ClockTest, FakeTimePassingMovesBothClocks) {
  platform::use_fake_clock(hms(23, 59, 0), 0);
  const int64_t start = platform::elapsed_ms();
  platform::advance_fake_clock(30'000);
  EXPECT_EQ(platform::clock_reading(), hms(23, 59, 30));
  EXPECT_EQ(platform::elapsed_ms() - start, 30'000);
  // Set to a reading: time runs on to it, across midnight if need be.
  platform::set_fake_clock(hms(0, 0, 15));
  // The 30 s from before and the 45 s from 23:59:30 to 00:00:15.
  EXPECT_EQ(platform::elapsed_ms() - start, 75'000);
  platform::set_fake_clock(hms(0, 0, 15));
  EXPECT_EQ(platform::elapsed_ms() - start, 75'000);
  platform::sleep_until(start + 80'000);
  EXPECT_EQ(platform::clock_reading(), hms(0, 0, 20));
  platform::sleep_until(start);  // a moment gone by: no sleep
  EXPECT_EQ(platform::elapsed_ms() - start, 80'000);
}

TEST_F(ClockTest, SettingTheFakeWallClockPassesNoTime) {
  platform::use_fake_clock(hms(3, 0, 0), 0);
  const int64_t start = platform::elapsed_ms();
  platform::set_fake_wall_clock(hms(2, 0, 0));
  EXPECT_EQ(platform::clock_reading(), hms(2, 0, 0));
  platform::set_fake_wall_clock(hms(23, 0, 0));
  EXPECT_EQ(platform::clock_reading(), hms(23, 0, 0));
  EXPECT_EQ(platform::elapsed_ms(), start);
}

TEST_F(ClockTest, OneStepForBothClocksPerReading) {
  platform::use_fake_clock(hms(10, 0, 0), 10);
  const platform::ClockNow a = platform::clock_now();
  const platform::ClockNow b = platform::clock_now();
  // Calling clock_reading and elapsed_ms in turn would take two steps, one for each call.
  EXPECT_EQ(b.reading - a.reading, 10);
  EXPECT_EQ(b.elapsed_ms - a.elapsed_ms, 10);
}

TEST_F(ClockTest, ReadingsFollowTheLocalTimeThroughSummerTime) {
  // The rules of central Europe, written out so that no zone data is needed.
  const char* old_tz = std::getenv("TZ");
  // Copied, because the setenv below may invalidate the pointer getenv gave.
  const std::string saved = old_tz ? old_tz : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // 27 October 2024, 00:59:30 UTC is 02:59:30 summer time; an hour later the
  // clocks show 02:59:30 again, in winter time; a minute after the first,
  // 02:00:30.
  EXPECT_EQ(platform::reading_at(1'729'990'770, 0), hms(2, 59, 30));
  EXPECT_EQ(platform::reading_at(1'729'990'770 + 60, 250'000'000), hms(2, 0, 30, 25));
  EXPECT_EQ(platform::reading_at(1'729'990'770 + 3'600, 0), hms(2, 59, 30));
  // 30 March 2025, 00:59:30 UTC is 01:59:30; a minute later 03:00:30.
  EXPECT_EQ(platform::reading_at(1'743'296'370, 0), hms(1, 59, 30));
  // The hour from 02:00 to 03:00 does not exist on this day.
  EXPECT_EQ(platform::reading_at(1'743'296'370 + 60, 0), hms(3, 0, 30));
  // The checks above are EXPECTs, which carry on after a failure, so the zone is put back either
  // way.
  if (old_tz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(ClockTest, RealClockIsTheLocalTimeOfDay) {
  platform::use_real_clock();
  EXPECT_FALSE(platform::fake_clock_in_use());
  const time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  const int32_t expected = hms(local.tm_hour, local.tm_min, local.tm_sec % 60);
  const int32_t reading = platform::clock_reading();
  EXPECT_EQ(reading % 10, 0);
  EXPECT_GE(reading, 0);
  EXPECT_LE(reading, platform::kLastReading);
  // The two times may lie on either side of midnight: 0 against 86,399,000 gives 1,000 here, and a
  // result over half a day counts as negative.
  int32_t diff = (reading - expected + platform::kDayMs) % platform::kDayMs;
  if (diff > platform::kDayMs / 2) diff -= platform::kDayMs;
  EXPECT_LT(std::abs(diff), 5'000) << reading << " vs " << expected;
}

}  // namespace
