// The terminal's settings while the interrupt keys are on: the user's
// interrupt and quit keys send their signals and drop what was typed;
// everything else stays as the program's raw mode has it. And the silence
// that ends a sequence: only a time with nothing waiting counts.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/key.hpp"
#include "platform/key_decoder.hpp"
#include "platform/unix/console_input.hpp"
#include "tests/platform/key_event_print.hpp"

namespace tibrask {
namespace {

// Raw settings as curses leaves them: no signals, no echo, no line editing,
// typed input kept at a signal (curses' intrflush off).
termios raw_settings() {
  termios settings{};
  cfmakeraw(&settings);
  settings.c_lflag |= NOFLSH;
  settings.c_cc[VINTR] = 0x03;
  settings.c_cc[VQUIT] = 0x1C;
  settings.c_cc[VSUSP] = 0x1A;
  settings.c_cc[VERASE] = 0x7F;
  return settings;
}

TEST(InterruptKeys, TheUsersInterruptAndQuitKeysSignalAndTheSuspendKeyStaysAKey) {
  struct Case {
    const char* what;
    cc_t interrupt;  // VINTR and VQUIT of the settings before curses
    cc_t quit;
  };
  const Case cases[] = {
      {"the usual Ctrl+C and Ctrl+\\", 0x03, 0x1C},
      {"keys the user chose", 0x18, 0x07},
      {"a quit key the user turned off", 0x03, _POSIX_VDISABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    termios original = raw_settings();
    original.c_lflag = ISIG | ICANON | ECHO;
    original.c_cc[VINTR] = c.interrupt;
    original.c_cc[VQUIT] = c.quit;
    const termios now = raw_settings();
    const termios on = with_interrupt_keys(now, original);
    EXPECT_NE(on.c_lflag & ISIG, 0u);
    EXPECT_EQ(on.c_lflag & NOFLSH, 0u) << "typed keys would outlive the interrupt";
    const tcflag_t others = ~static_cast<tcflag_t>(ISIG | NOFLSH);
    EXPECT_EQ(on.c_lflag & others, now.c_lflag & others);
    EXPECT_EQ(on.c_iflag, now.c_iflag);
    EXPECT_EQ(on.c_oflag, now.c_oflag);
    EXPECT_EQ(on.c_cc[VINTR], c.interrupt);
    EXPECT_EQ(on.c_cc[VQUIT], c.quit);
    EXPECT_EQ(on.c_cc[VSUSP], _POSIX_VDISABLE) << "Ctrl+Z would suspend the program";
    EXPECT_EQ(on.c_cc[VERASE], now.c_cc[VERASE]);
    EXPECT_EQ(on.c_cc[VMIN], now.c_cc[VMIN]);
    EXPECT_EQ(on.c_cc[VTIME], now.c_cc[VTIME]);
  }
}

// A pipe in place of standard input while it lives, for the test to type
// into; standard input is put back at the end.
class TypedInput {
 public:
  TypedInput() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end_ = fds[0];
    write_end_ = fds[1];
    saved_ = ::dup(STDIN_FILENO);
    EXPECT_EQ(::dup2(read_end_, STDIN_FILENO), STDIN_FILENO);
  }
  ~TypedInput() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
    ::close(read_end_);
    ::close(write_end_);
  }
  TypedInput(const TypedInput&) = delete;
  TypedInput& operator=(const TypedInput&) = delete;

  void type(std::string_view bytes) const {
    EXPECT_EQ(::write(write_end_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
  int saved_ = -1;
};

// ESC is read, then the program is busy for longer than the Esc delay
// while the rest of an arrow key's sequence, or nothing, comes: the bytes
// that waited unread finish the sequence, and only a time with nothing
// waiting makes ESC a key of its own.
TEST(TerminalInput, OnlyATimeWithNothingWaitingEndsASequence) {
  struct Case {
    const char* what;
    std::string_view later;  // typed while the program is busy
    std::vector<KeyEvent> keys;
  };
  const Case kCases[] = {
      {"the rest of Up waits unread", "[A", {KeyEvent::of(Key::extended(scan::kUp))}},
      {"nothing comes", "", {KeyEvent::of(Key::character(key_byte::kEscape))}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TypedInput input;
    TerminalInput terminal(termios{}, true);
    std::vector<KeyEvent> events;
    input.type("\x1b");
    ASSERT_TRUE(terminal.read(events));
    EXPECT_TRUE(events.empty()) << "ESC did not wait for the rest of a sequence";
    input.type(c.later);
    // Timed rule: the Esc delay, which the program's being busy outlasts.
    std::this_thread::sleep_for(kEscapeDelay + std::chrono::milliseconds(50));
    ASSERT_TRUE(terminal.read(events));
    EXPECT_EQ(events, c.keys);
  }
}

}  // namespace
}  // namespace tibrask
