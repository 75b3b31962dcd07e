// The console shown on the user's terminal: the system part under the
// backend core, joining the two halves of the terminal, curses output and
// standard input read by the key decoder, and handing the terminal back as
// it was on every end.
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/backend_core.hpp"
#include "platform/console_backend.hpp"
#include "platform/console_system.hpp"
#include "platform/stop.hpp"
#include "platform/unix/console_input.hpp"
#include "platform/unix/console_output.hpp"
#include "platform/unix/job_control.hpp"
#include "platform/unix/stop.hpp"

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
// long as the program is suspended as a job.
class TerminalSystem final : public ConsoleSystem {
 public:
  TerminalSystem() : first_(window_size()) {}

  NoticeWording wording() const override { return {L"terminal", unicode_}; }
  WindowSize first_window() const override { return first_; }

  ConsoleEvents take_notices() override;
  ConsoleEvents read_input() override;
  ConsoleEvents wait() override {
    if (!input_.wait()) return {ConsoleEvent::gone()};
    return {};
  }
  void sleep_for(std::chrono::milliseconds time) override { sleep_unless_signalled(time); }
  void flush_input() override { input_.discard(); }
  void set_interrupt_keys(bool on) override { input_.set_interrupt_keys(on); }
  bool stop_requested() const override { return pending_stop() != 0; }
  Clock::time_point now() const override { return Clock::now(); }

  void draw(const Screen& wanted, const Screen* shown, bool everything) override {
    screen_.paint(wanted, shown, everything);
  }
  void draw_notice(const SizeNotice& notice) override { screen_.show_notice(notice); }
  void bell() override { screen_.bell(); }

 private:
  // The terminal's size now, which curses follows from then on.
  WindowSize window_size() {
    const TerminalSize size = screen_.follow_size();
    return {size.columns, size.rows};
  }
  // The terminal's size now, as a report; redraw when what it showed is lost.
  ConsoleEvent window_event(bool redraw) {
    const WindowSize size = window_size();
    return ConsoleEvent::window(size.columns, size.rows, redraw);
  }

  // The line settings before curses touched them, for the crash restore.
  termios original_settings_ = line_settings();
  CursesSession session_{original_settings_};
  bool unicode_ = locale_is_utf8();
  TerminalScreen screen_{unicode_};
  TerminalInput input_{original_settings_, unicode_};
  WindowSize first_;
};

// A suspend request (SIGTSTP) gives the terminal back and suspends the
// program as a job; once continued, after any suspend (SIGSTOP too), the
// terminal is taken again at the size it has now and redrawn whole, as the
// shell has drawn on it meanwhile. Keys typed before the suspend are
// dropped.
ConsoleEvents TerminalSystem::take_notices() {
  ConsoleEvents events;
  bool continued = false;
  if (take_suspend_request()) {
    session_.suspend();
    suspend_as_job();
    continued = true;
  }
  if (take_continued()) continued = true;
  // A stop request that came while suspended (a shell's kill sends SIGTERM,
  // then SIGCONT, to a suspended job) ends the program without its taking
  // the terminal again: the terminal stays as the suspend left it.
  if (continued && pending_stop() != 0) return events;
  if (continued) {
    session_.resume();
    events.push_back(ConsoleEvent::continued());
    take_resize();
    events.push_back(window_event(true));
  } else if (take_resize()) {
    events.push_back(window_event(true));
  }
  return events;
}

ConsoleEvents TerminalSystem::read_input() {
  std::vector<KeyEvent> keys;
  if (!input_.read(keys)) return {ConsoleEvent::gone()};
  ConsoleEvents events;
  for (const KeyEvent& key : keys) {
    events.push_back(key.bell ? ConsoleEvent::bell() : ConsoleEvent::typed(key.key));
  }
  return events;
}

}  // namespace

std::unique_ptr<ConsoleBackend> open_system_console() {
  return std::make_unique<BackendCore>(std::make_unique<TerminalSystem>());
}

}  // namespace tibrask
