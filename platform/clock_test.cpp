#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

#include "testing/harness.h"

namespace {

constexpr int32_t hms(int h, int m, int s, int hundredths = 0) {
  return h * 3'600'000 + m * 60'000 + s * 1'000 + hundredths * 10;
}

class ClockTest : public gvtest::PlatformTest {};

TEST_F(ClockTest, FakeClockAdvancesByItsStepOnEveryReading) {
  platform::use_fake_clock(hms(10, 0, 0), 10);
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
  platform::set_fake_clock(hms(1, 2, 3, 4));
  EXPECT_EQ(platform::clock_reading(), hms(1, 2, 3, 4));
  platform::clock_sleep(250);  // moves fake time instead of sleeping
  EXPECT_EQ(platform::clock_reading(), hms(1, 2, 3, 29));
}

TEST_F(ClockTest, FakeClockWrapsAtMidnight) {
  platform::use_fake_clock(platform::kLastReading, 10);
  EXPECT_EQ(platform::clock_reading(), hms(23, 59, 59, 99));
  EXPECT_EQ(platform::clock_reading(), 0);
  EXPECT_EQ(platform::clock_reading(), 10);

  platform::use_fake_clock(hms(23, 59, 59), 0);
  platform::advance_fake_clock(3'000);
  EXPECT_EQ(platform::clock_reading(), hms(0, 0, 2));
  platform::set_fake_clock(platform::kDayMs + 20);
  EXPECT_EQ(platform::clock_reading(), 20);
}

TEST_F(ClockTest, ReadingsAreWholeHundredthsYetSmallStepsAddUp) {
  platform::use_fake_clock(hms(8, 0, 0), 4);
  int32_t last = 0;
  for (int i = 0; i < 6; ++i) {
    last = platform::clock_reading();
    EXPECT_EQ(last % 10, 0);
  }
  EXPECT_EQ(last, hms(8, 0, 0, 2));  // 20 ms after five steps of 4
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
  int32_t diff = (reading - expected + platform::kDayMs) % platform::kDayMs;
  if (diff > platform::kDayMs / 2) diff -= platform::kDayMs;
  EXPECT_LT(std::abs(diff), 5'000) << reading << " vs " << expected;
}

}  // namespace
