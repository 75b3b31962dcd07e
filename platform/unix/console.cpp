// The console shown on the user's terminal: the backend core's queue and
// loops over the two halves of the terminal, curses output and standard
// input read by the key decoder, and the terminal handed back as it was on
// every end.
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/backend_core.hpp"
#include "platform/unix/stop.hpp"
#include "platform/console_backend.hpp"
#include "platform/unix/console_input.hpp"
#include "platform/unix/console_output.hpp"

namespace tibrask {

namespace {

// True when the locale's character set is UTF-8.
bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

// The terminal's line settings now.
termios line_settings() {
  termios settings{};
  tcgetattr(STDIN_FILENO, &settings);
  return settings;
}

// Takes over the terminal on construction (raw keys, hidden cursor, the
// alternate screen) and gives it back as it was on destruction, and for as
// long as the program is stopped as a job.
class TerminalBackend final : public BackendCore {
 public:
  TerminalBackend() { follow_size(false); }

  void bell() override { screen_.bell(); }

 private:
  void paint(bool everything) override {
    screen_.paint(wanted(), shown(), everything);
  }
  void show_notice(int columns, int rows) override { screen_.show_notice(columns, rows); }
  void take_notices() override;
  void read_input() override;
  void wait_for_wake() override {
    if (!input_.wait()) lose_terminal();
  }
  void sleep_for(std::chrono::milliseconds time) override { sleep_unless_signalled(time); }
  void flush_input() override { input_.discard(); }

  // Follows the terminal's size; repaints everything when repaint is true.
  void follow_size(bool repaint) {
    const TerminalSize size = screen_.follow_size();
    follow_window(size.columns, size.rows, repaint);
  }

  // The line settings before curses touched them, for the crash restore.
  termios original_settings_ = line_settings();
  CursesSession session_{original_settings_};
  bool unicode_ = locale_is_utf8();
  TerminalScreen screen_{unicode_};
  TerminalInput input_{original_settings_, unicode_};
};

// A stop as a job (SIGTSTP) gives the terminal back and stops; once
// continued, after any stop, the terminal is taken again at the size it has
// now and redrawn whole, as the shell has drawn on it meanwhile. Keys typed
// before the stop are dropped.
void TerminalBackend::take_notices() {
  bool continued = false;
  if (take_suspend_request()) {
    session_.suspend();
    stop_as_job();
    continued = true;
  }
  if (take_continued()) continued = true;
  // Told to end while stopped: the terminal stays as the stop left it.
  if (continued && ending_on_continue()) return;
  if (continued) {
    session_.resume();
    discard_typeahead();
    take_resize();
    follow_size(true);
  } else if (take_resize()) {
    follow_size(true);
  }
}

void TerminalBackend::read_input() {
  std::vector<KeyEvent> events;
  if (!input_.read(events)) return lose_terminal();
  for (const KeyEvent& event : events) {
    if (event.bell) {
      take_bell();
    } else {
      take_key(event.key);
    }
  }
}

}  // namespace

std::unique_ptr<ConsoleBackend> open_system_console() {
  return std::make_unique<TerminalBackend>();
}

}  // namespace tibrask
