// Child processes of the tests, Unix only: part of a test run where the
// process itself must change (its user, its limits), and programs run
// without a terminal with their standard streams in files.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/files.hpp"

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

// What a program run without a terminal is given besides its arguments.
struct CommandSetup {
  std::string input = {};             // its standard input, from a file
  std::string out_path = {};          // where standard output goes; "" captures it
  std::vector<std::string> env = {};  // "NAME=value" sets NAME, "NAME" alone removes it
};

// How a run ended and what it wrote.
struct CommandRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// A NULL-terminated array of pointers into strings, for execv and execve.
inline std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Waits up to bound for pid, a child of this process, to end, without
// reaping it; true once it has ended. The end is awaited as an event: a
// pidfd becomes readable when its process ends. Where the system has no
// pidfd, it waits for the end without a bound (ctest's timeout is the bound).
inline bool ended_within(pid_t pid, std::chrono::milliseconds bound) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0;
  }
  const auto deadline = std::chrono::steady_clock::now() + bound;
  int ready = 0;
  do {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wanted{fd, POLLIN, 0};
    ready = ::poll(&wanted, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
  } while (ready < 0 && errno == EINTR);
  ::close(fd);
  return ready == 1;
}

// Waits up to bound until condition holds; true once it does. Only for the
// states of other processes that the system gives no notice of (a call one
// is blocked in, a lock one holds, a stop one was put in), which can only
// be looked at again and again: every 5 ms.
inline bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  for (const auto end = std::chrono::steady_clock::now() + bound;
       std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// A process's state (as ps shows it: R, S, T, t…) and processor time
// (user plus system, in clock ticks), from /proc; nothing when it cannot be
// read.
struct ProcessState {
  char state;
  long ticks;
};
inline std::optional<ProcessState> process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The name in parentheses may hold spaces: the fields follow its end.
  const std::size_t end = line.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(end + 2));
  ProcessState result{};
  std::string skip;
  fields >> result.state;
  for (int field = 4; field <= 13; ++field) fields >> skip;
  long user = 0;
  long system = 0;
  fields >> user >> system;
  if (!fields) return std::nullopt;
  result.ticks = user + system;
  return result;
}

// A call a process is blocked in: its number and its first three arguments.
struct BlockedCall {
  long number;
  std::uint64_t arguments[3];
};

// The call process pid is blocked in, as Linux shows it in
// /proc/PID/syscall; nothing while it runs, or where /proc does not show it.
inline std::optional<BlockedCall> blocked_call(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string fields[4];
  for (std::string& field : fields) file >> field;
  if (!file || fields[0] == "running") return std::nullopt;
  BlockedCall call{std::stol(fields[0]), {}};
  for (int k = 0; k < 3; ++k) call.arguments[k] = std::stoull(fields[k + 1], nullptr, 16);
  return call;
}

// This process's environment with changes applied: "NAME=value" sets NAME,
// a bare "NAME" removes it.
inline std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> environment;
  for (char** setting = environ; *setting != nullptr; ++setting) environment.emplace_back(*setting);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(environment, [&](const std::string& setting) {
      return setting.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  return environment;
}

// A program started at construction without a terminal: in folder dir, in
// a session of its own (so with no controlling terminal), its standard
// streams in files. Killed at destruction if it still runs.
class BackgroundRun {
 public:
  BackgroundRun(const std::vector<std::string>& argv, const std::string& dir,
                const CommandSetup& setup = {}) {
    write_file_text(io_.file("in"), setup.input);
    const std::string out_file = setup.out_path.empty() ? io_.file("out") : setup.out_path;
    const std::string in_file = io_.file("in");
    const std::string err_file = io_.file("err");
    std::vector<std::string> args = argv;
    const std::vector<char*> pointers = c_strings(args);
    // The whole environment is made before the fork: the child of a test
    // that starts programs from several threads may call only what is safe
    // after a fork (setenv could wait forever on a lock another thread held).
    std::vector<std::string> environment = child_environment(setup.env);
    const std::vector<char*> settings = c_strings(environment);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int in = ::open(in_file.c_str(), O_RDONLY);
      const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      // Nothing else the test holds: another thread's terminal or pipe kept
      // open here would keep that one's end from being seen.
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      ::setsid();
      ::execve(pointers[0], pointers.data(), settings.data());
      ::_exit(127);
    }
    if (pid_ < 0) status_ = -1;
  }
  ~BackgroundRun() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Waits for the end; the exit status, -1 when it did not exit normally.
  int wait() {
    if (!status_) {
      int raw = 0;
      status_ = pid_ > 0 && ::waitpid(pid_, &raw, 0) == pid_ && WIFEXITED(raw) ? WEXITSTATUS(raw)
                                                                               : -1;
    }
    return *status_;
  }
  // Waits up to bound for the end; its exit status (-1 when it did not exit
  // normally), or nothing while it still runs.
  std::optional<int> wait_for(std::chrono::milliseconds bound) {
    if (!status_ && (pid_ < 0 || ended_within(pid_, bound))) wait();
    return status_;
  }
  // True while the program runs.
  bool running() {
    if (status_) return false;
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return false;
  }
  // Its process id.
  pid_t pid() const { return pid_; }
  // What it wrote on standard output (when captured) and on standard error.
  std::string out() const { return read_file_text(io_.file("out")); }
  std::string err() const { return read_file_text(io_.file("err")); }

 private:
  TempDir io_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs argv in folder dir as BackgroundRun does and waits for its end.
inline CommandRun run_command(const std::vector<std::string>& argv, const std::string& dir,
                              const CommandSetup& setup = {}) {
  BackgroundRun child(argv, dir, setup);
  CommandRun run;
  run.status = child.wait();
  run.out = child.out();
  run.err = child.err();
  return run;
}

}  // namespace tibrask::test
