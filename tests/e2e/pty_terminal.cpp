#include "tests/e2e/pty_terminal.hpp"
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tibrask::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Sanitizer settings are passed on so that an instrumented program behaves
// the same under the harness as outside it.
constexpr const char* kPassedVariables[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// Throws with the errno text when a system call failed.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The palette index of a vterm colour, -1 for the default, -2 for RGB.
int colour_index(const VTermColor& colour, bool foreground, std::uint32_t* rgb) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  if (rgb != nullptr) {
    *rgb = (std::uint32_t{colour.rgb.red} << 16) | (std::uint32_t{colour.rgb.green} << 8) |
           colour.rgb.blue;
  }
  return -2;
}

// The environment of the child as NAME=VALUE strings.
std::vector<std::string> child_environment(const PtyOptions& options) {
  std::vector<std::string> env;
  env.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  env.push_back("HOME=" + options.directory);
  env.push_back("LANG=" + options.lang);
  if (options.term) env.push_back("TERM=" + *options.term);
  // extra_env may set a passed variable anew.
  const auto given = [&](const std::string& name) {
    for (const std::string& pair : options.extra_env) {
      if (pair.starts_with(name + "=")) return true;
    }
    return false;
  };
  for (const char* name : kPassedVariables) {
    const char* value = std::getenv(name);
    if (value != nullptr && !given(name)) env.push_back(std::string(name) + "=" + value);
  }
  env.insert(env.end(), options.extra_env.begin(), options.extra_env.end());
  return env;
}

// Sets O_NONBLOCK on fd.
void make_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  check(flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0, "fcntl");
}

// What the stand-in shell writes on the terminal when its job stops.
constexpr std::string_view kStoppedMark = "[stopped]";
constexpr std::string_view kStoppedLine = "\r\n[stopped]\r\n";

// How many times text occurs in output.
std::size_t occurrences(std::string_view output, std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = output.find(text); at != std::string_view::npos;
       at = output.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

// In the child: every signal to its default action and none held off, as a
// program started from a shell expects.
void default_signals() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child: ends it by sig, as the job it ran ended.
[[noreturn]] void end_by(int sig) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(sig, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  kill(getpid(), sig);
  _exit(125);
}

// In the stand-in shell: writes its line for a stop of the job by sig and
// reports the stop on events.
void report_stop(pid_t job, int events, int sig) {
  [[maybe_unused]] const ssize_t shown =
      write(STDOUT_FILENO, kStoppedLine.data(), kStoppedLine.size());
  const char report[2] = {'S', static_cast<char>(sig)};
  if (write(events, report, sizeof report) != 2) {
    kill(job, SIGKILL);
    _exit(125);
  }
}

// In the stand-in shell, while its job is stopped: waits for a byte on
// control, following the job meanwhile, as a shell does with a job sent
// signals in the background: ends as the job does, and reports it when it
// stops again.
void wait_for_go(pid_t job, int events, int control) {
  for (;;) {
    pollfd go_pipe = {control, POLLIN, 0};
    if (poll(&go_pipe, 1, 10) > 0) {
      char go = 0;
      if (read(control, &go, 1) == 1) return;
      kill(job, SIGKILL);
      _exit(125);
    }
    int status = 0;
    if (waitpid(job, &status, WNOHANG | WUNTRACED) != job) continue;
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) end_by(WTERMSIG(status));
    if (WIFSTOPPED(status)) report_stop(job, events, WSTOPSIG(status));
  }
}

// The stand-in shell of PtyOptions::as_job, in the child that leads the
// terminal's session: runs argv as a job in a process group of its own,
// in the foreground, and follows it until it ends. Reports the job's pid,
// then each stop (as 'S' and the signal), on events; waits for a byte on
// control before each continue. Only async-signal-safe calls.
[[noreturn]] void run_as_job(char* const* argv, char* const* envp, int events, int control) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // A shell hands the terminal over from the background.
  sigaction(SIGTTOU, &ignore, nullptr);
  const pid_t job = fork();
  if (job < 0) _exit(125);
  if (job == 0) {
    // Both sides set the group and the terminal's foreground, so that the
    // job never touches the terminal from the background.
    setpgid(0, 0);
    tcsetpgrp(STDOUT_FILENO, getpid());
    close(events);
    close(control);
    default_signals();
    execve(argv[0], argv, envp);
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(STDOUT_FILENO, job);
  if (write(events, &job, sizeof job) != static_cast<ssize_t>(sizeof job)) _exit(125);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(125);
    }
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) end_by(WTERMSIG(status));
    if (!WIFSTOPPED(status)) continue;
    tcsetpgrp(STDOUT_FILENO, getpgrp());
    report_stop(job, events, WSTOPSIG(status));
    wait_for_go(job, events, control);
    tcsetpgrp(STDOUT_FILENO, job);
    kill(-job, SIGCONT);
  }
}

}  // namespace

PtyTerminal::PtyTerminal(PtyOptions options)
    : rows_(options.rows), columns_(options.columns), latin1_terminal_(options.latin1_terminal) {
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &PtyTerminal::on_output, this);
  screen_ = vterm_obtain_screen(vterm_);
  callbacks_.settermprop = &PtyTerminal::on_settermprop;
  callbacks_.bell = &PtyTerminal::on_bell;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  start(options);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !exit_) {
    if (job_pid_ != pid_ && job_pid_ > 0) ::kill(job_pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (stderr_fd_ >= 0) ::close(stderr_fd_);
  if (job_events_ >= 0) ::close(job_events_);
  if (job_control_ >= 0) ::close(job_control_);
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

// Opens the pseudo-terminal, remembers its line settings and starts the child
// as the leader of a new session with the terminal as its controlling one.
void PtyTerminal::start(const PtyOptions& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  check(openpty(&master_, &slave_, nullptr, nullptr, &size) == 0, "openpty");
  check(tcgetattr(slave_, &before_) == 0, "tcgetattr");

  if (!options.typed_ahead.empty()) {
    const std::string& keys = options.typed_ahead;
    check(::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()), "write");
  }

  int error_pipe[2] = {-1, -1};
  if (options.capture_stderr) check(pipe(error_pipe) == 0, "pipe");
  int events_pipe[2] = {-1, -1};
  int control_pipe[2] = {-1, -1};
  if (options.as_job) check(pipe(events_pipe) == 0 && pipe(control_pipe) == 0, "pipe");

  std::vector<std::string> args = options.argv;
  std::vector<std::string> env = child_environment(options);
  std::vector<char*> argv = test::c_strings(args);
  std::vector<char*> envp = test::c_strings(env);

  pid_ = fork();
  check(pid_ >= 0, "fork");
  if (pid_ == 0) {
    // Child: only async-signal-safe calls from here to execve.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    int input = slave_;
    if (options.stdin_from_null) input = open("/dev/null", O_RDONLY);
    dup2(input, 0);
    dup2(slave_, 1);
    dup2(options.capture_stderr ? error_pipe[1] : slave_, 2);
    if (chdir(options.directory.c_str()) != 0) _exit(126);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != events_pipe[1] && fd != control_pipe[0]) close(fd);
    }
    default_signals();
    // A program ended by a signal that dumps core leaves no core files.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (options.as_job) run_as_job(argv.data(), envp.data(), events_pipe[1], control_pipe[0]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  job_pid_ = pid_;
  ready_ = options.type_before_ready;
  ready_after_first_output_ = options.ready_after_first_output;
  if (options.capture_stderr) {
    ::close(error_pipe[1]);
    stderr_fd_ = error_pipe[0];
    make_nonblocking(stderr_fd_);
  }
  if (options.as_job) {
    ::close(events_pipe[1]);
    ::close(control_pipe[0]);
    job_events_ = events_pipe[0];
    job_control_ = control_pipe[1];
    // The shell reports the job's pid as soon as it has started it.
    check(::read(job_events_, &job_pid_, sizeof job_pid_) == sizeof job_pid_, "the job's pid");
    make_nonblocking(job_events_);
  }
  make_nonblocking(master_);
  // Packet mode: each read says whether it brings output or a change of the
  // terminal's state, such as the program dropping the typed input.
  int on = 1;
  check(ioctl(master_, TIOCPKT, &on) == 0, "packet mode");
}

void PtyTerminal::send(std::string_view bytes) {
  if (!ready_) {
    // A program that never takes the terminal shows it in its test's own
    // checks; the keys then go as they are.
    ready_ = true;
    wait_ready();
  }
  write_input(bytes);
}

void PtyTerminal::write_input(std::string_view bytes) {
  const auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // A full input queue empties only while the program reads it: once it
      // has ended, or stopped reading for the whole timeout, the keys are
      // lost and the test fails here instead of waiting forever.
      if (exit_ || Clock::now() >= deadline) {
        ADD_FAILURE() << bytes.size() << " bytes could not be typed: the input queue is full and "
                      << (exit_ ? "the program has ended (" + describe(exit_) + ")"
                                : std::string("nobody reads it"))
                      << "\n"
                      << dump();
        return;
      }
      pump_once(Milliseconds(10));
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyTerminal::send_key(VTermKey key) {
  // The emulator writes the key's bytes through on_output, which waits for
  // nothing: the wait is made here, before them.
  send("");
  vterm_keyboard_key(vterm_, key, VTERM_MOD_NONE);
}

bool PtyTerminal::terminal_taken() const {
  termios now{};
  return tcgetattr(master_, &now) == 0 && (now.c_lflag & (ECHO | ICANON)) == 0;
}

::testing::AssertionResult PtyTerminal::wait_ready(Milliseconds timeout) {
  return wait_for(
      [&] { return terminal_taken() && (!ready_after_first_output_ || !output_.empty()); },
      ready_after_first_output_
          ? "the program to take the terminal (echo and canonical input off) and write"
          : "the program to take the terminal (echo and canonical input off)",
      timeout);
}

// Reads what the child wrote within timeout and feeds it to the emulator.
bool PtyTerminal::pump_once(Milliseconds timeout) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}};
  const nfds_t count = stderr_fd_ >= 0 ? 2 : 1;
  const int ready = ::poll(fds, count, static_cast<int>(timeout.count()));
  bool got_output = false;
  if (ready > 0) {
    char buffer[4096];
    if (fds[0].revents & POLLIN) {
      ssize_t n;
      while ((n = ::read(master_, buffer, sizeof buffer)) > 0) {
        if (buffer[0] != TIOCPKT_DATA) {
          if ((buffer[0] & TIOCPKT_FLUSHREAD) != 0) input_flushed_at_ = output_.size();
          continue;
        }
        if (n == 1) continue;
        feed(buffer + 1, static_cast<std::size_t>(n - 1));
        got_output = true;
      }
    }
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP))) {
      ssize_t n;
      while ((n = ::read(stderr_fd_, buffer, sizeof buffer)) > 0) {
        stderr_.append(buffer, static_cast<std::size_t>(n));
      }
      if (n == 0) {
        ::close(stderr_fd_);
        stderr_fd_ = -1;
      }
    }
  }
  reap(false);
  return got_output;
}

void PtyTerminal::feed(const char* bytes, std::size_t length) {
  output_.append(bytes, length);
  if (!latin1_terminal_) {
    vterm_input_write(vterm_, bytes, length);
    return;
  }
  // The emulator reads UTF-8: each Latin-1 byte from 0x80 becomes its code
  // point's two bytes.
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  vterm_input_write(vterm_, text.data(), text.size());
}

// Collects the child's exit status, blocking when wait is true.
void PtyTerminal::reap(bool wait) {
  if (pid_ <= 0 || exit_) return;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
  if (r != pid_) return;
  ExitStatus result;
  if (WIFSIGNALED(status)) {
    result.signaled = true;
    result.signal = WTERMSIG(status);
  } else {
    result.code = WEXITSTATUS(status);
  }
  exit_ = result;
}

// After the child has ended: takes in whatever is still queued for us.
void PtyTerminal::drain() {
  for (int i = 0; i < 100 && (pump_once(Milliseconds(20)) || stderr_fd_ >= 0); ++i) {
  }
}

::testing::AssertionResult PtyTerminal::wait_for(const std::function<bool()>& predicate,
                                                 std::string_view what, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (predicate()) return ::testing::AssertionSuccess();
    if (exit_) {
      drain();
      if (predicate()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "the program ended (" << describe(exit_) << ") before: " << what << "\n"
             << dump();
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      return ::testing::AssertionFailure()
             << "timed out after " << timeout.count() << " ms waiting for: " << what << "\n"
             << dump();
    }
    const auto left = std::chrono::duration_cast<Milliseconds>(deadline - now);
    pump_once(std::min(left, Milliseconds(20)));
  }
}

::testing::AssertionResult PtyTerminal::wait_for_text(int row, int column, std::string_view text,
                                                      Milliseconds timeout) {
  // Count code points so that multi-byte characters compare cell by cell.
  int cells = 0;
  for (const char c : text) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  std::ostringstream what;
  what << "\"" << text << "\" at row " << row << ", column " << column;
  return wait_for([&] { return this->text(row, column, cells) == text; }, what.str(), timeout);
}

bool PtyTerminal::wait_quiet(Milliseconds quiet, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  auto last_output = Clock::now();
  while (Clock::now() < deadline) {
    if (pump_once(Milliseconds(10))) {
      last_output = Clock::now();
    } else if (Clock::now() - last_output >= quiet) {
      return true;
    }
  }
  return false;
}

namespace {

// True when process pid sleeps waiting for input with no delay of its own
// running out soon: in poll for a second or more or without end, in ppoll
// or pselect without a time, or in a read of standard input. A running
// process shows "running" instead of a call.
bool waits_for_input(pid_t pid) {
  const std::optional<test::BlockedCall> call = test::blocked_call(pid);
  if (!call) return false;
#ifdef SYS_poll
  if (call->number == SYS_poll) {
    const auto timeout = static_cast<std::int32_t>(call->arguments[2] & 0xFFFF'FFFFu);
    return timeout < 0 || timeout >= 1000;
  }
#endif
  if (call->number == SYS_ppoll || call->number == SYS_pselect6) return call->arguments[2] == 0;
  return call->number == SYS_read && call->arguments[0] == 0;
}

}  // namespace

::testing::AssertionResult PtyTerminal::wait_idle(Milliseconds timeout) {
  auto idle = wait_for([&] { return unread_input() == 0 && waits_for_input(job_pid_); },
                       "the program to wait for input with all typed read", timeout);
  if (!idle) return idle;
  // All it wrote before it went to sleep is in the terminal by now.
  while (pump_once(Milliseconds(0))) {
  }
  return idle;
}

void PtyTerminal::pump_for(Milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  while (true) {
    const auto now = Clock::now();
    if (now >= deadline) return;
    pump_once(std::min(std::chrono::duration_cast<Milliseconds>(deadline - now), Milliseconds(20)));
  }
}

CellInfo PtyTerminal::cell(int row, int column) const {
  CellInfo info;
  VTermScreenCell c{};
  if (row < 1 || row > rows_ || column < 1 || column > columns_ ||
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c) == 0) {
    info.utf8 = " ";
    return info;
  }
  for (std::uint32_t ch : c.chars) {
    if (ch == 0 || ch == 0xFFFFFFFFu) break;
    info.chars += static_cast<char32_t>(ch);
    info.utf8 += test::utf8(ch);
  }
  if (info.utf8.empty()) info.utf8 = " ";
  info.foreground = colour_index(c.fg, true, &info.rgb);
  info.background = colour_index(c.bg, false, nullptr);
  info.bold = c.attrs.bold != 0;
  info.reverse = c.attrs.reverse != 0;
  info.blink = c.attrs.blink != 0;
  return info;
}

std::string PtyTerminal::text(int row, int column, int length) const {
  std::string out;
  for (int c = column; c < column + length; ++c) out += cell(row, c).utf8;
  return out;
}

std::string PtyTerminal::row_text(int row) const { return text(row, 1, columns_); }

bool PtyTerminal::screen_contains(std::string_view wanted) const {
  for (int row = 1; row <= rows_; ++row) {
    if (row_text(row).find(wanted) != std::string::npos) return true;
  }
  return false;
}

CursorPosition PtyTerminal::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return CursorPosition{pos.row + 1, pos.col + 1};
}

std::string PtyTerminal::dump() const {
  std::ostringstream out;
  out << "screen " << rows_ << " x " << columns_ << ", cursor at " << cursor().row << ","
      << cursor().column << (cursor_visible_ ? " (visible)" : " (hidden)")
      << (alt_screen_ ? ", alternate screen" : ", normal screen") << ", " << output_.size()
      << " bytes written\n";
  for (int row = 1; row <= rows_; ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    out << number << row_text(row) << "|\n";
  }
  if (!stderr_.empty()) out << "stderr: " << escape_bytes(stderr_) << "\n";
  return out.str();
}

void PtyTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  check(ioctl(master_, TIOCSWINSZ, &size) == 0, "TIOCSWINSZ");
}

void PtyTerminal::signal(int sig) {
  if (job_pid_ > 0 && !exit_) ::kill(job_pid_, sig);
}

std::optional<int> PtyTerminal::wait_stopped(Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (job_events_ >= 0 && !exit_ && Clock::now() < deadline) {
    char report[2];
    if (::read(job_events_, report, sizeof report) == 2 && report[0] == 'S') {
      // The shell wrote its line before it reported: wait until it shows.
      ++stops_;
      const bool shown = wait_for([&] { return occurrences(output_, kStoppedMark) >= stops_; },
                                  "the shell's line", timeout);
      if (!shown) return std::nullopt;
      return report[1];
    }
    pump_once(Milliseconds(20));
  }
  return std::nullopt;
}

void PtyTerminal::continue_job() {
  const char go = 'C';
  check(job_control_ >= 0 && ::write(job_control_, &go, 1) == 1, "continuing the job");
}

int PtyTerminal::unread_input() const {
  int waiting = 0;
  check(ioctl(slave_, FIONREAD, &waiting) == 0, "FIONREAD");
  return waiting;
}

bool PtyTerminal::running() {
  reap(false);
  return !exit_;
}

std::optional<ExitStatus> PtyTerminal::wait_exit(Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!exit_ && Clock::now() < deadline) pump_once(Milliseconds(20));
  if (exit_) drain();
  return exit_;
}

::testing::AssertionResult PtyTerminal::termios_restored() const {
  termios after{};
  if (tcgetattr(slave_, &after) != 0) {
    return ::testing::AssertionFailure() << "tcgetattr: " << std::strerror(errno);
  }
  constexpr tcflag_t kLocal = ICANON | ECHO | ISIG;
  std::ostringstream diff;
  if ((after.c_lflag & kLocal) != (before_.c_lflag & kLocal)) {
    diff << " c_lflag " << std::hex << (before_.c_lflag & kLocal) << " -> "
         << (after.c_lflag & kLocal);
  }
  if (after.c_iflag != before_.c_iflag) {
    diff << " c_iflag " << std::hex << before_.c_iflag << " -> " << after.c_iflag;
  }
  if (after.c_oflag != before_.c_oflag) {
    diff << " c_oflag " << std::hex << before_.c_oflag << " -> " << after.c_oflag;
  }
  if (diff.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "terminal settings not given back:" << diff.str();
}

int PtyTerminal::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = value->boolean != 0;
  return 1;
}

int PtyTerminal::on_bell(void* user) {
  ++static_cast<PtyTerminal*>(user)->bells_;
  return 1;
}

// The emulator's answers (to queries, and the keys typed through it) go to
// the program as input.
void PtyTerminal::on_output(const char* bytes, std::size_t length, void* user) {
  static_cast<PtyTerminal*>(user)->write_input(std::string_view(bytes, length));
}

std::string describe(const std::optional<ExitStatus>& status) {
  if (!status) return "still running";
  if (status->signaled) return "killed by signal " + std::to_string(status->signal);
  return "exit status " + std::to_string(status->code);
}

std::string escape_bytes(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
      case '\x1b':
        out += "\\e";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        }
    }
  }
  return out;
}

}  // namespace tibrask::e2e
