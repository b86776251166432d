// The DOS time of day, read as milliseconds since midnight in steps of ten
// (hundredths of a second). A fake clock lets tests move time at will.
#pragma once
#include <cstdint>

namespace platform {

constexpr int32_t kLastReading = 86'399'990;  // 23:59:59.99
constexpr int32_t kDayMs = 86'400'000;

int32_t clock_reading();  // hours*3600000 + minutes*60000 + seconds*1000 + hundredths*10

// Sleep about ms milliseconds between clock readings (wait_ms). With the fake
// clock this moves the fake time on instead of sleeping.
void clock_sleep(int32_t ms);

// Fake clock: readings come from here until use_real_clock(). Every reading
// advances the time by the step (0: time stands still unless moved).
void use_fake_clock(int32_t ms_since_midnight, int32_t step_ms = 0);
void set_fake_clock(int32_t ms_since_midnight);
void advance_fake_clock(int32_t ms);
void use_real_clock();
bool fake_clock_in_use();

// Called before a real sleep, so that a terminal can show the frame first.
using IdleHook = void (*)();
void set_sleep_hook(IdleHook hook);

}  // namespace platform
