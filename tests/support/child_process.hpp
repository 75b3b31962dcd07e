// Running part of a test in a child process, where the process itself must
// change (its user, its limits). Unix only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace tibrask::test {

// Exit codes of a child beyond its body's own.
inline constexpr int kChildThrew = 2;
inline constexpr int kChildCannotDropRoot = 77;
inline constexpr int kChildDied = 100;

// Reads fd to its end, closes it and returns what it read.
inline std::string read_to_end(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Runs body(fd) in a child process and returns its exit code and what it
// wrote to fd. The child never returns into the test suite: an exception
// ends it with kChildThrew.
template <typename Body>
std::pair<int, std::string> in_child(Body body) {
  int ends[2];
  if (::pipe(ends) != 0) return {kChildDied, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    try {
      ::_exit(body(ends[1]));
    } catch (...) {
      ::_exit(kChildThrew);
    }
  }
  ::close(ends[1]);
  const std::string text = read_to_end(ends[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return {kChildDied, text};
  return {WEXITSTATUS(status), text};
}

// Root opens and writes through any mode bits: drops to user nobody. False
// when that is refused.
inline bool become_ordinary_user() {
  return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

// Writes text whole to fd; true when it all went.
inline bool send_text(int fd, const std::string& text) {
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace tibrask::test
