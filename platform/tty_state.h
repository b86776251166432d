// The terminal bridge's own state and the steps its two halves share: the
// modes (tty.cpp) and the signal handlers (tty_signals.cpp). Nothing outside
// those two includes this.
#pragma once
#include <termios.h>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "platform/keyread.h"
#include "platform/render.h"
#include "platform/tty.h"

namespace platform::tty_detail {

struct TtyState {
  // Shared with the signal handlers.
  volatile sig_atomic_t active = 0;        // between tty_begin and tty_end
  volatile sig_atomic_t terminal = 0;      // terminal mode and not ended
  volatile sig_atomic_t raw_on = 0;        // the terminal is in our mode now
  volatile sig_atomic_t resized = 0;       // SIGWINCH came
  volatile sig_atomic_t redraw = 0;        // the terminal was given back and taken again
  volatile sig_atomic_t output_error = 0;  // errno of the first failed write
  volatile sig_atomic_t pastes = 0;        // the program asked for bracketed paste
  termios saved{};                         // the terminal as we found it
  int out = 1;                             // where the screen is drawn: stdout, or the terminal itself
  int opened_out = -1;                     // the terminal opened for drawing (stdout is a file)
  bool dump_ascii = false;                 // the final screen goes to a terminal without UTF-8

  TtyMode mode = TtyMode::Headless;
  bool started = false;
  bool exit_hooks = false;
  std::terminate_handler old_terminate = nullptr;

  // Input. The wake pipe ends a key wait when a signal that changes what the
  // terminal must show comes (resize, suspend and go on).
  KeyReader reader;
  int wake[2] = {-1, -1};

  // Output.
  RenderState render;
  Output output;
  TermSize size;
  int64_t last_frame_ms = 0;
  uint64_t last_changes = 0;
};
extern TtyState g_tty;

// Async-signal-safe, all of them.
void write_all(int fd, const char* data, size_t n);
void wake_key_wait();
void give_back_terminal();
void retake_terminal();  // after a suspension: our modes again, the whole screen drawn
void print_final_screen();

// The handlers: of the ending signals in both modes, of the job-control and
// crash signals in terminal mode. A signal ignored when the program started
// stays ignored.
sigset_t handled_signals();  // every signal a handler of ours takes
void install_end_handlers();
void install_terminal_handlers();
void uninstall_handlers();

}  // namespace platform::tty_detail
