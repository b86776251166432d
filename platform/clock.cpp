#include "platform/clock.h"

#include <ctime>

namespace platform {

namespace {
bool g_fake = false;
int64_t g_fake_ms = 0;
int32_t g_step = 0;
IdleHook g_sleep_hook = nullptr;

// The fake time is kept to the millisecond, so that a step or a move that is
// not a whole hundredth still adds up; readings are whole hundredths.
int64_t wrap_day(int64_t ms) {
  int64_t m = ms % kDayMs;
  if (m < 0) m += kDayMs;
  return m;
}

int32_t in_hundredths(int64_t ms) { return static_cast<int32_t>(ms - ms % 10); }

int32_t real_reading() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  int32_t hundredths = static_cast<int32_t>(ts.tv_nsec / 10'000'000);
  return local.tm_hour * 3'600'000 + local.tm_min * 60'000 + (local.tm_sec % 60) * 1'000 + hundredths * 10;
}
}  // namespace

int32_t clock_reading() {
  if (!g_fake) return real_reading();
  int32_t now = in_hundredths(g_fake_ms);
  g_fake_ms = wrap_day(g_fake_ms + g_step);
  return now;
}

void clock_sleep(int32_t ms) {
  if (ms <= 0) return;
  if (g_fake) {
    g_fake_ms = wrap_day(g_fake_ms + ms);
    return;
  }
  if (g_sleep_hook) g_sleep_hook();
  timespec req{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000L};
  nanosleep(&req, nullptr);
}

void use_fake_clock(int32_t ms_since_midnight, int32_t step_ms) {
  g_fake = true;
  g_fake_ms = wrap_day(ms_since_midnight);
  g_step = step_ms;
}

void set_fake_clock(int32_t ms_since_midnight) { g_fake_ms = wrap_day(ms_since_midnight); }
void advance_fake_clock(int32_t ms) { g_fake_ms = wrap_day(g_fake_ms + ms); }
void use_real_clock() { g_fake = false; }
bool fake_clock_in_use() { return g_fake; }
void set_sleep_hook(IdleHook hook) { g_sleep_hook = hook; }

}  // namespace platform
