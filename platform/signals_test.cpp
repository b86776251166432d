// The hold on the ending signals while a file is rewritten in place.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/signals.h"

namespace {

volatile sig_atomic_t g_caught = 0;
void note_signal(int) { g_caught = 1; }

TEST(EndSignalsHeld, ASignalDuringTheHoldActsWhenItEnds) {
  struct sigaction sa {}, old {};
  sa.sa_handler = note_signal;
  ASSERT_EQ(sigaction(SIGTERM, &sa, &old), 0);
  g_caught = 0;
  {
    const platform::EndSignalsHeld held;
    raise(SIGTERM);
    EXPECT_EQ(g_caught, 0) << "the signal acted while a file was being rewritten";
  }
  EXPECT_EQ(g_caught, 1) << "the signal was lost";
  sigaction(SIGTERM, &old, nullptr);
}

}  // namespace
