// The terminal layer's own state: start-up defaults, the time limit and the
// inactivity time-out checked during key waits, cursor hiding, timed waits.
#pragma once
#include <cstdint>

namespace terminal {

struct Session {
  int32_t time_limit = 1440;          // minutes
  bool inactivity_timeout = true;     // the editor and the converter switch it off
  uint16_t inactivity_limit = 10;     // minutes
  int32_t inactivity_count = 0;       // minute changes seen since the last key
  int32_t limit_in_force = 2147483647;
  int32_t deadline = 0;               // ms since midnight
  int32_t wrap_mark = 86400000;
  int32_t previous_reading = 2147483647;
  uint8_t saved_cursor_start = 6;
  uint8_t saved_cursor_end = 7;
};

Session& session();

void terminal_start();       // the defaults above
void time_check();           // may end the program (time_expire)
[[noreturn]] void time_expire();
void wait_ms(int32_t ms);
void hide_cursor();
void restore_cursor();
void reset_inactivity();     // a key was taken

}  // namespace terminal
