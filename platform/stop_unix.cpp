// Signals: the ones that ask the program to stop are recorded and wake the
// key wait; a window-size change is recorded the same way; crash signals
// give the terminal back with precomputed bytes and then take their course.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/stop.hpp"
#include "platform/stop_unix.hpp"

namespace tibrask {

namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
int g_wake_read = -1;
int g_wake_write = -1;

constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The crash restore, filled before the terminal is taken over.
constexpr std::size_t kMaxResetBytes = 256;
char g_reset_bytes[kMaxResetBytes];
volatile std::sig_atomic_t g_reset_length = 0;
termios g_settings{};
volatile std::sig_atomic_t g_restore_armed = 0;
std::array<struct sigaction, kCrashSignals.size()> g_previous_crash{};

// Wakes a poll() on the wake-up pipe; async-signal-safe.
void wake() {
  if (g_wake_write < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_wake_write, &byte, 1);
}

// Records a stop request and wakes the key wait.
void on_stop_signal(int sig) {
  const int saved_errno = errno;
  if (g_signal == 0) g_signal = sig;
  wake();
  errno = saved_errno;
}

// Records a window-size change and wakes the key wait.
void on_resize(int) {
  const int saved_errno = errno;
  g_resized = 1;
  wake();
  errno = saved_errno;
}

// Gives the terminal back with async-signal-safe calls only, then lets the
// signal take its previous course (the default: die, or a sanitizer's report).
void on_crash(int sig) {
  if (g_restore_armed != 0) {
    g_restore_armed = 0;
    [[maybe_unused]] const ssize_t written =
        write(STDOUT_FILENO, g_reset_bytes, static_cast<std::size_t>(g_reset_length));
    tcsetattr(STDIN_FILENO, TCSANOW, &g_settings);
  }
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (kCrashSignals[i] == sig) sigaction(sig, &g_previous_crash[i], nullptr);
  }
  // A fault happens again when the handler returns; a sent signal needs this.
  raise(sig);
}

// Installs handler for sig unless sig was ignored from the start (nohup, a
// background job), which it stays.
void install(int sig, void (*handler)(int)) {
  struct sigaction previous {};
  if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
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
  install(SIGWINCH, on_resize);
  // Past a file-size limit a write fails with EFBIG ("Disk full") instead of
  // killing the program in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = on_crash;
    sigfillset(&action.sa_mask);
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
