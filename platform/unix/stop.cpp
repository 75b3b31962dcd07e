// Stop requests on Unix: every signal whose default would end the program
// and that is sent to end it (by a user, a timer, the terminal) is recorded
// and wakes the key wait, so that the program gives the terminal back and
// then ends by the same signal once a save under way has finished. The
// wake-up pipe serves every caught signal: the window-size signal, caught
// here from the start, and the job-control ones (job_control.cpp).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/stop.hpp"
#include "platform/unix/stop.hpp"
#include "platform/unix/system_extras.hpp"

namespace tibrask {

namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
int g_wake_read = -1;
int g_wake_write = -1;

// Sent to end the program: by the user (INT, TERM, HUP, QUIT, USR1, USR2), by
// a timer the program does not set but may inherit (ALRM, VTALRM, PROF), by
// asynchronous input (POLL), or at the soft CPU limit (XCPU), where ending
// at the next key read still lets a save finish before the hard limit.
// The real-time signals, where the system has them, are added in
// install_stop_handlers.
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

// Wakes a poll() on the wake-up pipe; async-signal-safe.
void wake() {
  if (g_wake_write < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_wake_write, &byte, 1);
}

// Sets fds to a new pipe's two ends, both close-on-exec and non-blocking;
// false when no pipe could be made.
bool make_wake_pipe(int (&fds)[2]) {
#if TIBRASK_HAVE_PIPE2
  return pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0;
#else
  if (pipe(fds) != 0) return false;
  for (const int fd : fds) {
    const int status = fcntl(fd, F_GETFL);
    const int descriptor = fcntl(fd, F_GETFD);
    if (status == -1 || descriptor == -1 || fcntl(fd, F_SETFL, status | O_NONBLOCK) == -1 ||
        fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC) == -1) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
  }
  return true;
#endif
}

// Records a stop request (the first one counts) and wakes the key wait.
void on_stop_signal(int sig) { record_signal(g_signal, g_signal != 0 ? g_signal : sig); }

// Records a window-size change and wakes the key wait.
void on_resize(int) { record_signal(g_resized, 1); }

}  // namespace

void install_stop_handlers() {
  if (g_wake_read < 0) {
    int fds[2];
    if (make_wake_pipe(fds)) {
      g_wake_read = fds[0];
      g_wake_write = fds[1];
    }
  }
  for (const int sig : kStopSignals) catch_signal(sig, on_stop_signal);
#if TIBRASK_HAVE_SIGRT
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_signal(sig, on_stop_signal);
#endif
  catch_signal(SIGWINCH, on_resize);
  // Past a file-size limit a write fails with EFBIG ("Disk full") instead of
  // killing the program in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);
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

void record_signal(volatile std::sig_atomic_t& flag, std::sig_atomic_t value) {
  const int saved_errno = errno;
  flag = value;
  wake();
  errno = saved_errno;
}

struct sigaction handler_action(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return action;
}

bool catch_signal(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction before {};
  if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return false;
  const struct sigaction action = handler_action(handler);
  return sigaction(sig, &action, previous) == 0;
}

bool catch_as_stop_request(int sig, struct sigaction* previous) {
  return catch_signal(sig, on_stop_signal, previous);
}

int signal_wake_fd() { return g_wake_read; }

void drain_signal_wake() {
  char buffer[64];
  while (g_wake_read >= 0 && read(g_wake_read, buffer, sizeof buffer) > 0) {
  }
}

bool take_resize() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

}  // namespace tibrask
