#include "terminal/session.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/pipe.h"

namespace terminal {

namespace {
Session g_session;
}  // namespace

Session& session() { return g_session; }

void terminal_start() { g_session = Session{}; }

void reset_inactivity() { g_session.inactivity_count = 0; }

void time_check() {
  Session& s = g_session;
  if (s.time_limit > 1440) s.time_limit = 1440;
  const int32_t now = platform::clock_reading();
  if (s.time_limit != s.limit_in_force) {
    s.limit_in_force = s.time_limit;
    s.deadline = now + s.time_limit * 60'000;
    if (s.deadline > platform::kLastReading) {
      s.deadline -= platform::kLastReading;
      s.wrap_mark = now;
    } else {
      s.wrap_mark = platform::kDayMs;
    }
  }
  int32_t effective = now;
  if (s.inactivity_timeout && s.inactivity_count >= s.inactivity_limit) effective = s.deadline;
  const bool up = s.time_limit != 0 && effective >= s.deadline && effective < s.wrap_mark;
  if (up) time_expire();
  if (now != s.previous_reading && s.wrap_mark < platform::kDayMs) {
    if (now > s.wrap_mark) s.wrap_mark = now;
    else if (now < s.wrap_mark) s.wrap_mark = platform::kDayMs;
  }
  if (now / 60'000 != s.previous_reading / 60'000) ++s.inactivity_count;
  s.previous_reading = now;
}

void time_expire() {
  pipe_write("|\x0CTime expired!|e");
  wait_ms(3000);
  platform::end_program(0);
}

void wait_ms(int32_t ms) {
  const int32_t start = platform::clock_reading();
  // Wide enough that no wait can overflow the sum.
  int64_t target = int64_t{start} + ms;
  bool past_midnight = false;
  if (target > platform::kLastReading) {
    target -= platform::kLastReading;
    past_midnight = true;
  }
  for (;;) {
    const int32_t now = platform::clock_reading();
    if (past_midnight) {
      if (now >= target && now < start) return;
    } else if (now >= target || now < start) {
      // A reading below the start on a same-day wait means the clock passed
      // midnight (a missed reading) or was set back: the wait is over rather
      // than a day long.
      return;
    }
    // Sleep between readings instead of spinning, at most one hundredth and
    // never past the target.
    const int64_t left = now >= start && past_midnight ? platform::kDayMs - now + target : target - now;
    platform::clock_sleep(static_cast<int32_t>(std::clamp<int64_t>(left, 1, 10)));
  }
}

void hide_cursor() {
  platform::get_cursor_shape(g_session.saved_cursor_start, g_session.saved_cursor_end);
  platform::set_cursor_shape(255, 255);
}

void restore_cursor() { platform::set_cursor_shape(g_session.saved_cursor_start, g_session.saved_cursor_end); }

}  // namespace terminal
