// Job control and the crash restore, for as long as the terminal is ours.
// A suspend (SIGTSTP) and a continue (SIGCONT) are recorded and wake the key
// wait, for the terminal backend to give the terminal back, suspend and
// take it again; SIGPIPE is caught as a stop request. The faults of the
// program give the terminal back at once with precomputed bytes and then
// take their course.
#include "platform/unix/job_control.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

#include "platform/unix/stop.hpp"

namespace tibrask {

namespace {

volatile std::sig_atomic_t g_suspend = 0;
volatile std::sig_atomic_t g_continued = 0;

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

// Records a suspend request (SIGTSTP) and wakes the key wait.
void on_suspend(int) { record_signal(g_suspend, 1); }

// Records that the process was continued and wakes the key wait.
void on_continue(int) { record_signal(g_continued, 1); }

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

// Installs the crash handlers; installing them again changes nothing.
void install_crash_handlers() {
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

}  // namespace

void install_terminal_handlers() {
  g_suspend = 0;
  g_continued = 0;
  if (!g_tstp_caught) g_tstp_caught = catch_signal(SIGTSTP, on_suspend, &g_previous_tstp);
  if (!g_cont_caught) g_cont_caught = catch_signal(SIGCONT, on_continue, &g_previous_cont);
  // The menu writes to a terminal, so a SIGPIPE can only be sent to it; the
  // command line keeps the default, and ends quietly on a closed pipe.
  if (!g_pipe_caught) g_pipe_caught = catch_as_stop_request(SIGPIPE, &g_previous_pipe);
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

void suspend_as_job() {
  // Held off while the default action is in place, so that a SIGTSTP that
  // arrives meanwhile joins this suspend instead of making another.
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
  // The process is suspended here, once the signal is let through, until a
  // SIGCONT; in an orphaned process group the system drops the signal.
  sigset_t let_through = before;
  sigdelset(&let_through, SIGTSTP);
  sigprocmask(SIG_SETMASK, &let_through, nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  // A request that came while suspending was this suspend.
  g_suspend = 0;
}

bool terminal_in_foreground() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground < 0 || foreground == getpgrp();
}

void set_crash_restore(std::string_view reset_bytes, const termios& settings) {
  install_crash_handlers();
  g_restore_armed = 0;
  const std::size_t length = std::min(reset_bytes.size(), kMaxResetBytes);
  std::memcpy(g_reset_bytes, reset_bytes.data(), length);
  g_reset_length = static_cast<std::sig_atomic_t>(length);
  g_settings = settings;
  g_restore_armed = 1;
}

void clear_crash_restore() { g_restore_armed = 0; }

}  // namespace tibrask
