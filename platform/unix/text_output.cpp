// The program's text on Unix: the UTF-8 bytes, whatever the stream is.
#include <signal.h>

#include <cerrno>
#include <cstdio>

#include "platform/text_output.hpp"

namespace tibrask {

bool write_text(std::FILE* stream, std::string_view text) { return write_bytes(stream, text); }

void with_closed_pipe_as_error(const std::function<void()>& writes) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &pipe_signal, &before);
  sigset_t pending;
  sigpending(&pending);
  const bool sent_before = sigismember(&pending, SIGPIPE) == 1;
  writes();
  // The SIGPIPE a write into a closed pipe raised is taken back while it is
  // held off; one that was waiting before stays, and acts once let through.
  // (sigwait returns at once for a signal already pending; macOS has no
  // sigtimedwait.)
  const int saved_errno = errno;
  sigpending(&pending);
  if (!sent_before && sigismember(&pending, SIGPIPE) == 1) {
    int taken = 0;
    sigwait(&pipe_signal, &taken);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = saved_errno;
}

}  // namespace tibrask
