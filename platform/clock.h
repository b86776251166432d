// Two clocks. The wall clock is the DOS time of day, read as milliseconds
// since midnight in steps of ten (hundredths of a second): what the time of
// day shows. The elapsed clock (monotonic) counts milliseconds from an
// arbitrary start and never goes back, whatever is done to the wall clock
// (an NTP step, date -s, the change to or from summer time): what every
// measure of time passed goes by. A fake clock lets tests move both at will.
#pragma once
#include <cstdint>
#include <ctime>

namespace platform {

constexpr int32_t kLastReading = 86'399'990;  // 23:59:59.99
constexpr int32_t kDayMs = 86'400'000;

int32_t clock_reading();  // hours*3600000 + minutes*60000 + seconds*1000 + hundredths*10
int64_t elapsed_ms();     // the monotonic clock, in milliseconds

// Both clocks at one moment (with the fake clock: one reading, one step).
struct ClockNow {
  int32_t reading;
  int64_t elapsed_ms;
};
ClockNow clock_now();

// The wall clock's reading of a moment in the local time zone (what
// clock_reading gives for that moment).
int32_t reading_at(time_t seconds, long nanoseconds);

// Sleep about ms milliseconds. With the fake clock this moves the fake time
// on instead of sleeping.
void clock_sleep(int32_t ms);
// Sleep until the monotonic clock reaches the moment, in one call that goes
// on after a signal. With the fake clock both clocks move on to it.
void sleep_until(int64_t elapsed_ms_then);

// Fake clock: readings come from here until use_real_clock(). Every reading
// advances both clocks by the step (0: time stands still unless moved).
void use_fake_clock(int32_t ms_since_midnight, int32_t step_ms = 0);
// Time runs on (both clocks) until the wall clock reads ms_since_midnight:
// less than a day, none when it reads that already.
void set_fake_clock(int32_t ms_since_midnight);
void advance_fake_clock(int32_t ms);  // both clocks
// Only the wall clock is set, forward or back; no time passes.
void set_fake_wall_clock(int32_t ms_since_midnight);
void use_real_clock();
bool fake_clock_in_use();

// Called before a real sleep, so that a terminal can show the frame first.
using IdleHook = void (*)();
void set_sleep_hook(IdleHook hook);

// Pauses that show something to someone: off in headless mode, where
// nothing is drawn while the program runs.
void set_pauses_shown(bool shown);
bool pauses_shown();

}  // namespace platform
