// The signals that end a program, and holding them off while a file is
// rewritten in place. Below the terminal bridge: the block store, the
// converter and gvload hold them without a screen of their own.
#pragma once
#include <csignal>

namespace platform {

// Ctrl+C, SIGTERM, SIGHUP, SIGQUIT.
inline constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds back the signals that end the program while a file is rewritten in
// place, so that an interrupted program never leaves a file half written or
// with a new date and time. A signal that comes meanwhile acts when the hold
// ends.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace platform
