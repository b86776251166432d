/*
 * Blocks the ending signals and later restores the mask saved before, so that holds nest.
 */
#include "platform/signals.h"

namespace platform {

EndSignalsHeld::EndSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndSignals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

EndSignalsHeld::~EndSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace platform
