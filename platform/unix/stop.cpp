// Signals. Every signal whose default would end the program is caught:
// those sent to end it (by a user, a timer, the terminal) are recorded and
// wake the key wait, so that the program gives the terminal back and then
// ends by the same signal once a save under way has finished; the faults
// give the terminal back at once with precomputed bytes and then take their
// course. A window-size change, a job-control stop and a continue are
// recorded the same way for the terminal backend to act on.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/stop.hpp"
#include "platform/unix/stop.hpp"

namespace tibrask {

namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_suspend = 0;
volatile std::sig_atomic_t g_continued = 0;
int g_wake_read = -1;
int g_wake_write = -1;

// Sent to end the program: by the user (INT, TERM, HUP, QUIT, USR1, USR2), by
// a timer the program does not set but may inherit (ALRM, VTALRM, PROF), by
// asynchronous input (POLL), or at the soft CPU limit (XCPU), where ending
// at the next key read still lets a save finish before the hard limit.
// The real-time signals are added in install_stop_handlers.
constexpr int kStopSignals[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Faults of the program itself, which cannot wait for a key read: a bad
// memory access, arithmetic or instruction, abort(), a trap instruction and
// a system call the system refuses.
constexpr int kCrashSignals[] = {
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
};
constexpr std::size_t kCrashCount = std::size(kCrashSignals);

// The crash restore, filled before the terminal is taken over.
constexpr std::size_t kMaxResetBytes = 256;
char g_reset_bytes[kMaxResetBytes];
volatile std::sig_atomic_t g_reset_length = 0;
termios g_settings{};
volatile std::sig_atomic_t g_restore_armed = 0;
std::array<struct sigaction, kCrashCount> g_previous_crash{};

// What SIGTSTP, SIGCONT and SIGPIPE did before the terminal's handlers came.
struct sigaction g_previous_tstp {};
struct sigaction g_previous_cont {};
struct sigaction g_previous_pipe {};
bool g_tstp_caught = false;
bool g_cont_caught = false;
bool g_pipe_caught = false;

// Wakes a poll() on the wake-up pipe; async-signal-safe.
void wake() {
  if (g_wake_write < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_wake_write, &byte, 1);
}

// Sets flag to value and wakes the key wait, keeping errno for the code the
// signal interrupted.
void record(volatile std::sig_atomic_t& flag, std::sig_atomic_t value) {
  const int saved_errno = errno;
  flag = value;
  wake();
  errno = saved_errno;
}

// Records a stop request (the first one counts) and wakes the key wait.
void on_stop_signal(int sig) { record(g_signal, g_signal != 0 ? g_signal : sig); }

// Records a window-size change and wakes the key wait.
void on_resize(int) { record(g_resized, 1); }

// Records a job-control stop (SIGTSTP) and wakes the key wait.
void on_suspend(int) { record(g_suspend, 1); }

// Records that the process was continued and wakes the key wait.
void on_continue(int) { record(g_continued, 1); }

// Gives the terminal back with async-signal-safe calls only, then lets the
// signal take its previous course (the default: die, or a sanitizer's report).
void on_crash(int sig) {
  if (g_restore_armed != 0) {
    g_restore_armed = 0;
    [[maybe_unused]] const ssize_t written =
        write(STDOUT_FILENO, g_reset_bytes, static_cast<std::size_t>(g_reset_length));
    tcsetattr(STDIN_FILENO, TCSANOW, &g_settings);
  }
  for (std::size_t i = 0; i < kCrashCount; ++i) {
    if (kCrashSignals[i] == sig) sigaction(sig, &g_previous_crash[i], nullptr);
  }
  // A fault happens again when the handler returns; a sent signal needs this.
  raise(sig);
}

// The action that runs handler with every other signal held off.
struct sigaction handler_action(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return action;
}

// Installs handler for sig unless sig was ignored from the start (nohup, a
// background job), which it stays; previous receives what it did before.
// True when installed.
bool install(int sig, void (*handler)(int), struct sigaction* previous = nullptr) {
  struct sigaction before {};
  if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return false;
  const struct sigaction action = handler_action(handler);
  return sigaction(sig, &action, previous) == 0;
}

}  // namespace

void install_stop_handlers() {
  if (g_wake_read < 0) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      g_wake_read = fds[0];
      g_wake_write = fds[1];
    }
  }
  for (const int sig : kStopSignals) install(sig, on_stop_signal);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_stop_signal);
  install(SIGWINCH, on_resize);
  // Past a file-size limit a write fails with EFBIG ("Disk full") instead of
  // killing the program in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);
  for (std::size_t i = 0; i < kCrashCount; ++i) {
    struct sigaction current {};
    sigaction(kCrashSignals[i], nullptr, &current);
    // Installed before: what the signal did before that stays its previous
    // action, or a fault would re-enter the handler for ever.
    if (current.sa_handler == on_crash) continue;
    struct sigaction action = handler_action(on_crash);
    // Once only: a fault inside the handler takes the default course.
    action.sa_flags |= SA_RESETHAND;
    sigaction(kCrashSignals[i], &action, &g_previous_crash[i]);
  }
}

int pending_stop() { return g_signal; }

void end_by_stop(int request) {
  std::signal(request, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, request);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(request);
  // Not reached unless the signal cannot end the process.
  std::_Exit(128 + request);
}

int stop_wake_fd() { return g_wake_read; }

void drain_stop_wake() {
  char buffer[64];
  while (g_wake_read >= 0 && read(g_wake_read, buffer, sizeof buffer) > 0) {
  }
}

bool take_resize() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

void install_terminal_handlers() {
  g_suspend = 0;
  g_continued = 0;
  if (!g_tstp_caught) g_tstp_caught = install(SIGTSTP, on_suspend, &g_previous_tstp);
  if (!g_cont_caught) g_cont_caught = install(SIGCONT, on_continue, &g_previous_cont);
  // The menu writes to a terminal, so a SIGPIPE can only be sent to it; the
  // command line keeps the default, and ends quietly on a closed pipe.
  if (!g_pipe_caught) g_pipe_caught = install(SIGPIPE, on_stop_signal, &g_previous_pipe);
}

void remove_terminal_handlers() {
  if (g_tstp_caught) sigaction(SIGTSTP, &g_previous_tstp, nullptr);
  if (g_cont_caught) sigaction(SIGCONT, &g_previous_cont, nullptr);
  if (g_pipe_caught) sigaction(SIGPIPE, &g_previous_pipe, nullptr);
  g_tstp_caught = false;
  g_cont_caught = false;
  g_pipe_caught = false;
}

bool take_suspend_request() {
  if (g_suspend == 0) return false;
  g_suspend = 0;
  return true;
}

bool take_continued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

void stop_as_job() {
  // Held off while the default action is in place, so that a SIGTSTP that
  // arrives meanwhile joins this stop instead of making another.
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &tstp, &before);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &standard, &ours);
  raise(SIGTSTP);
  // The process stops here, once the signal is let through, until a
  // SIGCONT; in an orphaned process group the system drops the signal.
  sigset_t let_through = before;
  sigdelset(&let_through, SIGTSTP);
  sigprocmask(SIG_SETMASK, &let_through, nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  // A request that came while stopping was this stop.
  g_suspend = 0;
}

bool ending_on_continue() { return g_signal != 0; }

bool terminal_in_foreground() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground < 0 || foreground == getpgrp();
}

void set_crash_restore(std::string_view reset_bytes, const termios& settings) {
  g_restore_armed = 0;
  const std::size_t length = std::min(reset_bytes.size(), kMaxResetBytes);
  std::memcpy(g_reset_bytes, reset_bytes.data(), length);
  g_reset_length = static_cast<std::sig_atomic_t>(length);
  g_settings = settings;
  g_restore_armed = 1;
}

void clear_crash_restore() { g_restore_armed = 0; }

}  // namespace tibrask
