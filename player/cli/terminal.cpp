// The terminal and the signals: the keyboard read raw while a song plays,
// the mode given back on every way out, the width followed (SIGWINCH redraws at once),
// and SIGINT, SIGTERM, SIGHUP and SIGQUIT turned into a clean end.
#include "player/cli/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "player/cli/cli.h"

namespace {

// Read by every thread that renders a song, written by the handler: a
// lock-free atomic, which a signal handler may store to.
std::atomic<int> signal_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

termios saved_mode;
// The terminal is in our mode: give it back before stopping or ending. The
// handlers read it on whichever thread the signal comes to (the sound
// device's too), so it is a lock-free atomic like signal_received.
std::atomic<int> raw_active{0};

constexpr int default_width = 80;  // when the output is no terminal or does not say

void on_end_signal(int number) { signal_received.store(number, std::memory_order_relaxed); }
// SIGWINCH is caught only so that it ends the wait on the keyboard: the
// status line is then redrawn at once, at the width the terminal has now.
void on_resize(int) {}

void enter_raw() {
  termios raw = saved_mode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays: Ctrl-C and Ctrl-Z still signal
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) raw_active = 1;
}

std::atomic<int> stop_requested{0};

// Ctrl-Z is only noted here: the play loop, woken by the signal, pauses the
// device, gives the terminal back and stops the program itself
// (terminal_stop_now), so that the song does not run on while stopped.
void on_stop(int) { stop_requested = 1; }

// A stop that did not come through on_stop (SIGSTOP from elsewhere) leaves
// the terminal raw; on continuing, the mode is set again in case the shell
// changed it. Only async-signal-safe calls here.
void on_continue(int) {
  if (raw_active) enter_raw();
}

void catch_signal(int number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait on the keyboard returns at once
  sigaction(number, &action, nullptr);
}

}  // namespace

void cli_catch_signals() {
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) catch_signal(number, on_end_signal);
  catch_signal(SIGWINCH, on_resize);
}

int cli_signal_received() { return signal_received.load(std::memory_order_relaxed); }

void cli_exit_for_signal(int number) {
  terminal_leave_raw();
  signal(number, SIG_DFL);
  raise(number);
  std::_Exit(128 + number);  // should the signal not end the program after all
}

bool terminal_stop_requested() { return stop_requested != 0; }

void terminal_stop_now() {
  stop_requested = 0;
  const bool was_raw = raw_active != 0;
  if (was_raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  raw_active = 0;
  // SIGSTOP, not SIGTSTP: the system discards a SIGTSTP the program sends
  // itself when nothing in its session could continue it (an orphaned
  // process group), which would leave it running with the terminal given back.
  raise(SIGSTOP);  // stops here; returns once the program is continued
  if (was_raw) enter_raw();
}

bool terminal_enter_raw() {
  if (raw_active != 0 || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) return raw_active != 0;
  catch_signal(SIGTSTP, on_stop);
  catch_signal(SIGCONT, on_continue);
  enter_raw();
  return raw_active != 0;
}

void terminal_leave_raw() {
  if (!raw_active) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  raw_active = 0;
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
}

int terminal_width(int descriptor) {
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return default_width;
  return size.ws_col;
}
