/*
 * Holds a byte queue that the push functions fill and read_key empties, with an optional input
 * source called to refill it once it runs dry.
 */
#include "platform/keyboard.h"

#include <deque>

namespace platform {

namespace {
std::deque<uint8_t> g_keys;
InputSource g_source = nullptr;
}  // namespace

void key_push(uint8_t code) { g_keys.push_back(code); }

void key_push_extended(uint8_t scan) {
  g_keys.push_back(0);
  g_keys.push_back(scan);
}

size_t keys_waiting() { return g_keys.size(); }

void keyboard_reset() {
  g_keys.clear();
  g_source = nullptr;
}

void set_input_source(InputSource source) { g_source = source; }

bool key_pressed() {
  // Buffered bytes are used up before the source is asked, and the 0 keeps this look from waiting.
  if (g_keys.empty() && g_source) g_source(0);
  return !g_keys.empty();
}

void key_idle(int wait_ms) {
  if (g_source && wait_ms > 0) g_source(wait_ms);
}

uint8_t read_key() {
  while (!key_pressed()) key_idle(kWaitLongest);
  uint8_t k = g_keys.front();
  g_keys.pop_front();
  return k;
}

}  // namespace platform
