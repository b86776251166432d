// The terminal layer's own state: start-up defaults, the time limit and the
// inactivity time-out checked during key waits, cursor hiding, timed waits.
//
// The time check and the waits measure time passed on the monotonic clock:
// their readings are the wall clock's reading at the first look, moved on by
// the time passed since. Setting the wall clock back or forward, or the change
// to or from summer time, neither ends the program early nor holds it longer.
#pragma once
#include <cstdint>

namespace terminal {

struct Session {
  int32_t time_limit = 1440;       // minutes
  bool inactivity_timeout = true;  // the editor and the converter switch it off
  uint16_t inactivity_limit = 10;  // minutes
  int32_t inactivity_count = 0;    // minute changes seen since the last key
  int32_t limit_in_force = 2147483647;
  int32_t deadline = 0;  // ms since midnight
  int32_t wrap_mark = 86400000;
  int32_t previous_reading = 2147483647;
  // Where the time check's readings start: both clocks at its first reading.
  bool clock_started = false;
  int32_t start_reading = 0;
  int64_t start_elapsed_ms = 0;
  uint8_t saved_cursor_start = 6;
  uint8_t saved_cursor_end = 7;
};

Session& session();

void terminal_start();  // the defaults above
void time_check();      // may end the program (time_expire)
// How long a key wait may sleep after a time check before the check could
// answer otherwise: to the next whole minute of its clock (which counts for
// inactivity) or to the deadline, whichever comes first.
int32_t time_check_wait_ms();
[[noreturn]] void time_expire();
// A pause; skipped where pauses show nothing (headless mode).
void wait_ms(int32_t ms);
void hide_cursor();
void restore_cursor();
void reset_inactivity();  // a key was taken

}  // namespace terminal
