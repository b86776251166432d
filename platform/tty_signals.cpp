// The terminal bridge's signal handlers: an ending signal gives the terminal
// back and prints the final screen, Ctrl+Z suspends with the terminal given
// back, a resize redraws, a crash gives the terminal back before it ends.
#include <cerrno>
#include <csignal>

#include "platform/dosfile.h"
#include "platform/signals.h"
#include "platform/tty_state.h"

namespace platform::tty_detail {

namespace {

// The signals of terminal mode's own.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kJobSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kMaxSignal = 65;

struct sigaction g_old_actions[kMaxSignal];
bool g_installed[kMaxSignal] = {};

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: give the terminal back, print the final
// screen and end by the signal, as the shell expects.
void on_end_signal(int sig) {
  remove_temporaries_now();  // a replacement cut short leaves no half-made file
  give_back_terminal();
  g_tty.terminal = 0;
  print_final_screen();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns
}

// A crash: the terminal at least is given back; then whatever handled the
// signal before us (the default, or a sanitizer's report) takes over.
void on_crash_signal(int sig, siginfo_t* info, void*) {
  give_back_terminal();
  g_tty.terminal = 0;
  sigaction(sig, &g_old_actions[sig], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(sig);  // sent, not a fault: send it again
  // A fault returns to the faulting instruction and strikes again.
}

// Ctrl+Z: give the terminal back and stop; when we go on, take it again and
// draw the whole screen. (In an orphaned process group the stop is refused
// and raise returns at once: the terminal is taken back all the same.)
void on_stop_signal(int) {
  const int saved_errno = errno;
  give_back_terminal();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until fg
  sigprocmask(SIG_BLOCK, &set, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  retake_terminal();
  errno = saved_errno;
}

// SIGCONT after a stop we did not see (SIGSTOP): the shell may have set its
// own modes meanwhile, so ours go back on and the screen is drawn again.
void on_continue(int) {
  const int saved_errno = errno;
  retake_terminal();
  errno = saved_errno;
}

void on_resize(int) {
  g_tty.resized = 1;
  wake_key_wait();
}

void install(int sig, void (*handler)(int)) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  // A signal ignored when we started (nohup, a background job) stays ignored.
  if (old.sa_handler == SIG_IGN && !(old.sa_flags & SA_SIGINFO)) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = handled_signals();  // one handler at a time
  sa.sa_flags = sig == SIGWINCH || sig == SIGCONT ? SA_RESTART : 0;
  if (sigaction(sig, &sa, &g_old_actions[sig]) == 0) g_installed[sig] = true;
}

void install_crash(int sig) {
  struct sigaction sa {};
  sa.sa_sigaction = on_crash_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  if (sigaction(sig, &sa, &g_old_actions[sig]) == 0) g_installed[sig] = true;
}

}  // namespace

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndSignals) sigaddset(&set, s);
  for (int s : kJobSignals) sigaddset(&set, s);
  return set;
}

void install_end_handlers() {
  for (int s : kEndSignals) install(s, on_end_signal);
}

void install_terminal_handlers() {
  for (int s : kJobSignals) install(s, s == SIGWINCH ? on_resize : (s == SIGCONT ? on_continue : on_stop_signal));
  for (int s : kCrashSignals) install_crash(s);
}

void uninstall_handlers() {
  for (int sig = 0; sig < kMaxSignal; ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(sig, &g_old_actions[sig], nullptr);
    g_installed[sig] = false;
  }
}

}  // namespace platform::tty_detail
