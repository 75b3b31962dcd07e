// The terminal's settings while the interrupt keys are on: the user's
// interrupt and quit keys send their signals and drop what was typed;
// everything else stays as the program's raw mode has it.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include "platform/unix/console_input.hpp"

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

}  // namespace
}  // namespace tibrask
