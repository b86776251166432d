#include "terminal/session.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/pipe.h"

namespace terminal {

namespace {
Session g_session;

// The reading passed ms after a reading of start, on the clock of a day.
int32_t reading_after(int32_t start, int64_t passed) {
  int64_t ms = (int64_t{start} + passed) % platform::kDayMs;
  if (ms < 0) ms += platform::kDayMs;
  return static_cast<int32_t>(ms - ms % 10);
}

// The reading the time check goes by: the wall clock's at the first check,
// moved on by the time passed since on the monotonic clock.
int32_t check_reading() {
  Session& s = g_session;
  const platform::ClockNow now = platform::clock_now();
  if (!s.clock_started) {
    s.clock_started = true;
    s.start_reading = now.reading;
    s.start_elapsed_ms = now.elapsed_ms;
  }
  return reading_after(s.start_reading, now.elapsed_ms - s.start_elapsed_ms);
}

int64_t round_up_to_hundredth(int64_t ms) { return (ms + 9) / 10 * 10; }
}  // namespace

Session& session() { return g_session; }

void terminal_start() { g_session = Session{}; }

void reset_inactivity() { g_session.inactivity_count = 0; }

void time_check() {
  Session& s = g_session;
  if (s.time_limit > 1440) s.time_limit = 1440;
  const int32_t now = check_reading();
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
  pipe_write(std::string(colour::kLightRed) + "Time expired!|e");
  wait_ms(3000);
  platform::end_program(0);
}

int32_t time_check_wait_ms() {
  const Session& s = g_session;
  const int32_t now = s.previous_reading;
  if (now < 0 || now > platform::kLastReading || s.time_limit != s.limit_in_force) return 10;  // check soon
  int32_t wait = (now / 60'000 + 1) * 60'000 - now;
  // A deadline past midnight counts only once midnight has passed (until
  // then the wrap mark trails the clock); midnight is a whole minute.
  if (s.time_limit != 0 && s.wrap_mark == platform::kDayMs && s.deadline > now) wait = std::min(wait, s.deadline - now);
  return wait;
}

void wait_ms(int32_t ms) {
  if (!platform::pauses_shown()) return;
  const platform::ClockNow start = platform::clock_now();
  // The reading that ends the wait, counted on from the start's day. One
  // past the day's last reading lies after midnight: 86,399,990 less, on the
  // next day.
  int64_t end = int64_t{start.reading} + ms;
  if (end > platform::kLastReading) end = platform::kDayMs + (end - platform::kLastReading);
  // Readings are whole hundredths: the first reading at or after the end.
  end = round_up_to_hundredth(end);
  if (end <= start.reading) return;
  platform::sleep_until(start.elapsed_ms + (end - start.reading));
}

void hide_cursor() {
  platform::get_cursor_shape(g_session.saved_cursor_start, g_session.saved_cursor_end);
  platform::set_cursor_shape(255, 255);
}

void restore_cursor() { platform::set_cursor_shape(g_session.saved_cursor_start, g_session.saved_cursor_end); }

}  // namespace terminal
