#include "platform/clock.h"

#include <cerrno>

namespace platform {

namespace {
bool g_fake = false;
int64_t g_fake_ms = 0;       // the wall clock, since midnight
int64_t g_fake_elapsed = 0;  // the monotonic clock
int32_t g_step = 0;
IdleHook g_sleep_hook = nullptr;
bool g_pauses_shown = true;

// The fake time is kept to the millisecond, so that a step or a move that is
// not a whole hundredth still adds up; readings are whole hundredths.
int64_t wrap_day(int64_t ms) {
  int64_t m = ms % kDayMs;
  if (m < 0) m += kDayMs;
  return m;
}

int32_t in_hundredths(int64_t ms) { return static_cast<int32_t>(ms - ms % 10); }

void fake_pass(int64_t ms) {
  g_fake_ms = wrap_day(g_fake_ms + ms);
  g_fake_elapsed += ms;
}

int64_t real_elapsed() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

int32_t real_reading() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Readings come many to a second (every key wait takes some): the local
  // time of a second is worked out once.
  static time_t last_second = -1;
  static int32_t second_reading = 0;
  if (ts.tv_sec != last_second) {
    second_reading = reading_at(ts.tv_sec, 0);
    last_second = ts.tv_sec;
  }
  return second_reading + static_cast<int32_t>(ts.tv_nsec / 10'000'000) * 10;
}
}  // namespace

int32_t reading_at(time_t seconds, long nanoseconds) {
  tm local{};
  localtime_r(&seconds, &local);
  const int32_t hundredths = static_cast<int32_t>(nanoseconds / 10'000'000);
  return local.tm_hour * 3'600'000 + local.tm_min * 60'000 + (local.tm_sec % 60) * 1'000 + hundredths * 10;
}

int32_t clock_reading() { return clock_now().reading; }

int64_t elapsed_ms() { return clock_now().elapsed_ms; }

ClockNow clock_now() {
  if (!g_fake) return {real_reading(), real_elapsed()};
  const ClockNow now{in_hundredths(g_fake_ms), g_fake_elapsed};
  fake_pass(g_step);
  return now;
}

void clock_sleep(int32_t ms) {
  if (ms <= 0) return;
  if (g_fake) {
    fake_pass(ms);
    return;
  }
  if (g_sleep_hook) g_sleep_hook();
  timespec req{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000L};
  nanosleep(&req, nullptr);
}

void sleep_until(int64_t then) {
  if (g_fake) {
    if (then > g_fake_elapsed) fake_pass(then - g_fake_elapsed);
    return;
  }
  if (then <= real_elapsed()) return;
  if (g_sleep_hook) g_sleep_hook();
  const timespec at{static_cast<time_t>(then / 1000), static_cast<long>(then % 1000) * 1'000'000L};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

void use_fake_clock(int32_t ms_since_midnight, int32_t step_ms) {
  g_fake = true;
  g_fake_ms = wrap_day(ms_since_midnight);
  g_step = step_ms;
}

void set_fake_clock(int32_t ms_since_midnight) { fake_pass(wrap_day(ms_since_midnight - g_fake_ms)); }
void advance_fake_clock(int32_t ms) { fake_pass(ms); }
void set_fake_wall_clock(int32_t ms_since_midnight) { g_fake_ms = wrap_day(ms_since_midnight); }
void use_real_clock() { g_fake = false; }
bool fake_clock_in_use() { return g_fake; }
void set_sleep_hook(IdleHook hook) { g_sleep_hook = hook; }
void set_pauses_shown(bool shown) { g_pauses_shown = shown; }
bool pauses_shown() { return g_pauses_shown; }

}  // namespace platform
