// The BIOS key buffer: an ordinary key is its character code, an extended
// key is 0 followed by its scan code on the next read.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Scan codes of the PC keyboard that the programs act on.
namespace scan {
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42, F9 = 0x43,
                  F10 = 0x44, F11 = 0x85, F12 = 0x86;
constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D, End = 0x4F, Down = 0x50, PgDn = 0x51,
                  Ins = 0x52, Del = 0x53;
// Not keys of the PC: a terminal's bracketed paste begins and ends. Between
// them come the pasted characters, with no control byte among them.
constexpr uint8_t PasteBegin = 0xF0, PasteEnd = 0xF1;
}  // namespace scan

void key_push(uint8_t code);           // an ordinary key
void key_push_extended(uint8_t scan);  // 0, then the scan code
size_t keys_waiting();                 // bytes in the buffer
void keyboard_reset();                 // empty buffer, no input source

// Where keys come from: called with 0 to take what is there without waiting,
// or with a wait of up to that many milliseconds when the program idles (it
// may return sooner: a key, a signal). It pushes keys into the buffer. It may
// end the program (input ended).
using InputSource = void (*)(int wait_ms);
constexpr int kWaitLongest = 2'147'483'647;  // a wait with nothing to end it but input
void set_input_source(InputSource source);

// Whether a key is waiting (BIOS function 01h); lets the source deliver first.
bool key_pressed();
// The next byte of the buffer; idles until there is one.
uint8_t read_key();
// One idle step of a key wait: the source may wait up to wait_ms for input.
void key_idle(int wait_ms);

}  // namespace platform
