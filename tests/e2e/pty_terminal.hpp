// Runs a program in a pseudo-terminal and shows what it writes in an emulated
// terminal (libvterm), so that tests can type keys and read cells, colours,
// the cursor and the terminal modes the program left behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include "tests/support/files.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tibrask::e2e {

using Milliseconds = std::chrono::milliseconds;
inline constexpr Milliseconds kDefaultTimeout{5000};

// The emulator's key code of function key Fn.
constexpr VTermKey function_key(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n); }

// How to start the program.
struct PtyOptions {
  std::vector<std::string> argv;
  std::string directory = ".";
  int rows = 25;
  int columns = 80;
  // The TERM variable; nullopt leaves it unset.
  std::optional<std::string> term = "xterm-256color";
  std::string lang = "C.UTF-8";
  // Further NAME=VALUE pairs for the child's environment.
  std::vector<std::string> extra_env;
  // Standard input from /dev/null instead of the terminal.
  bool stdin_from_null = false;
  // Bytes typed before the program starts: they wait in the terminal's queue.
  std::string typed_ahead;
  // Standard error into a pipe (read with stderr_text) instead of the terminal.
  bool capture_stderr = false;
  // The emulated terminal's character set is ISO-8859-1 instead of UTF-8,
  // as xterm's with -en ISO-8859-1: each byte from 0xA0 the program writes
  // is shown as its Latin-1 character.
  bool latin1_terminal = false;
  // Runs the program as a job of its own, as a shell with job control does:
  // a stand-in shell leads the terminal's session and starts the program in
  // a process group of its own, which it makes the terminal's foreground
  // one. When the program stops, the shell takes the terminal back and
  // writes "[stopped]" on it (see wait_stopped); continue_job gives the
  // terminal to the program again and continues it. Meanwhile it follows
  // the job as a shell follows one sent signals in the background: a new
  // stop is reported to wait_stopped as the first was. The shell ends as
  // the program does, with its status or by its signal.
  bool as_job = false;
  // Lets the first key go to the terminal whatever its line settings, for a
  // test of a program that never takes the terminal.
  bool type_before_ready = false;
  // Counts the program ready only once it has also written something: wine's
  // console takes the terminal as it starts, before the program in it has
  // set up its console, which its first frame shows.
  bool ready_after_first_output = false;
};

// One cell of the emulated screen.
struct CellInfo {
  std::u32string chars;  // empty for a cell never written
  std::string utf8;      // the same as UTF-8, " " for an empty cell
  // Foreground: the palette index 0-255, or -1 for the terminal's default
  // colour, or -2 for a direct RGB colour (then rgb holds 0xRRGGBB).
  int foreground = -1;
  int background = -1;
  std::uint32_t rgb = 0;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
};

struct CursorPosition {
  int row;
  int column;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// How the child ended.
struct ExitStatus {
  bool signaled = false;
  int code = 0;    // exit status when not signaled
  int signal = 0;  // terminating signal when signaled
};

class PtyTerminal {
 public:
  explicit PtyTerminal(PtyOptions options);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Writes bytes to the terminal as if typed. The first key of a run waits
  // until the program has taken the terminal (see wait_ready), as a person
  // cannot type before the program shows itself.
  void send(std::string_view bytes);
  // Types a key the way the emulated terminal encodes it in its current mode
  // (so arrows follow the application cursor-key mode the program set).
  void send_key(VTermKey key);
  // Waits, reading output, until the program has taken the terminal: the
  // line settings, read from the master side, have echo and canonical input
  // off (and, with ready_after_first_output, the first output has come).
  // Until then the line discipline would echo keys and hold them for a
  // whole line. Fails when the program ends first or timeout passes.
  ::testing::AssertionResult wait_ready(Milliseconds timeout = kDefaultTimeout);
  // Whether the terminal is in the program's hands now (echo and canonical
  // input off).
  bool terminal_taken() const;

  // Reads the program's output until predicate holds; fails with a dump of
  // the screen when the timeout passes or the program ends first.
  ::testing::AssertionResult wait_for(const std::function<bool()>& predicate, std::string_view what,
                                      Milliseconds timeout = kDefaultTimeout);
  // Waits until text stands at row, column.
  ::testing::AssertionResult wait_for_text(int row, int column, std::string_view text,
                                           Milliseconds timeout = kDefaultTimeout);
  // Reads output until the program has written nothing for quiet; false when
  // that does not happen within timeout.
  bool wait_quiet(Milliseconds quiet, Milliseconds timeout = kDefaultTimeout);
  // Reads output for the given time.
  void pump_for(Milliseconds duration);
  // Reads output until the program waits for input with everything typed
  // read: asleep in poll for a second or more (or without end), or in a
  // read of its input, as Linux shows in /proc/PID/syscall, the terminal's
  // input queue empty; then reads all it wrote before. For a program of one
  // thread started as pid() (the Unix program); fails with the screen when
  // that does not happen within timeout. Keys sent just before may still be
  // on their way into the terminal's queue, unseen by either side: wait for
  // their effect first.
  ::testing::AssertionResult wait_idle(Milliseconds timeout = kDefaultTimeout);

  // Screen contents; rows and columns are 1-based, text is UTF-8 and empty
  // cells read as spaces.
  std::string text(int row, int column, int length) const;
  std::string row_text(int row) const;
  // True when text stands anywhere on the screen.
  bool screen_contains(std::string_view text) const;
  CellInfo cell(int row, int column) const;
  CursorPosition cursor() const;
  bool cursor_visible() const { return cursor_visible_; }
  bool alt_screen() const { return alt_screen_; }
  int bell_count() const { return bells_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The whole screen with row numbers, the cursor and the modes, for messages.
  std::string dump() const;

  // Bytes the program wrote: all of them, and those since the last mark().
  std::size_t bytes_total() const { return output_.size(); }
  void mark() { mark_ = output_.size(); }
  std::size_t bytes_since_mark() const { return output_.size() - mark_; }
  const std::string& output() const { return output_; }
  std::string output_since_mark() const { return output_.substr(mark_); }
  // Whether the program dropped the typed input (tcflush) after it had
  // written position bytes: keys typed after that are read. Unix programs;
  // wine's console drops its own queue, which the terminal does not show.
  bool input_flushed_after(std::size_t position) const {
    return input_flushed_at_ && *input_flushed_at_ >= position;
  }
  // Whether the terminal has shown the program dropping the typed input at
  // all: then it shows each time it does.
  bool input_flush_seen() const { return input_flushed_at_.has_value(); }
  // What the program wrote to standard error (with capture_stderr).
  const std::string& stderr_text() const { return stderr_; }

  // Changes the terminal size; the kernel sends the program SIGWINCH.
  void resize(int rows, int columns);
  // Sends sig to the program.
  void signal(int sig);
  // The program's process id.
  pid_t pid() const { return job_pid_; }
  // With as_job: waits, reading output, until the program has stopped and
  // the shell has the terminal again; the signal that stopped it, or
  // nothing on timeout.
  std::optional<int> wait_stopped(Milliseconds timeout = kDefaultTimeout);
  // With as_job: gives the terminal back to the stopped program and
  // continues it, as the shell's fg does.
  void continue_job();
  // The bytes typed that nobody has read yet: what a shell would read once
  // the program has ended.
  int unread_input() const;
  // Whether the program is still running (reaps it if it has ended).
  bool running();
  // Waits for the program to end, reading its output; nothing on timeout.
  std::optional<ExitStatus> wait_exit(Milliseconds timeout = kDefaultTimeout);

  // Whether the terminal's line settings (ICANON, ECHO, ISIG and the input
  // and output flags) are what they were before the program started.
  ::testing::AssertionResult termios_restored() const;

 private:
  void start(const PtyOptions& options);
  // Writes bytes to the master side: keys and the emulator's answers.
  void write_input(std::string_view bytes);
  // Reads whatever is ready within timeout; true when output arrived.
  bool pump_once(Milliseconds timeout);
  void feed(const char* bytes, std::size_t length);
  void reap(bool wait);
  void drain();

  static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
  static int on_bell(void* user);
  static void on_output(const char* bytes, std::size_t length, void* user);

  int master_ = -1;
  int slave_ = -1;
  int stderr_fd_ = -1;
  pid_t pid_ = -1;
  // With as_job: the program (else the same as pid_), and the pipes from
  // and to the stand-in shell.
  pid_t job_pid_ = -1;
  int job_events_ = -1;
  int job_control_ = -1;
  std::size_t stops_ = 0;
  // Whether keys may go without waiting for the program to take the terminal.
  bool ready_ = false;
  bool ready_after_first_output_ = false;
  std::optional<ExitStatus> exit_;
  termios before_{};

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int rows_ = 25;
  int columns_ = 80;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  int bells_ = 0;
  bool latin1_terminal_ = false;

  std::string output_;
  std::size_t mark_ = 0;
  // How much output had come when the program last dropped the typed input.
  std::optional<std::size_t> input_flushed_at_;
  std::string stderr_;
};

// The exit status as text, for messages.
std::string describe(const std::optional<ExitStatus>& status);

// Temporary folders and file contents come from the shared test helpers.
using test::read_file_bytes;
using test::TempDir;

// The bytes written with C-style escapes for everything that is not printable ASCII.
std::string escape_bytes(std::string_view bytes);

}  // namespace tibrask::e2e
