// The harness itself, against small shell scripts whose output is known.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/e2e/pty_terminal.hpp"
#include "tests/support/child_process.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

// Options that run a shell script in dir.
PtyOptions shell(const TempDir& dir, std::string script) {
  PtyOptions options;
  // The script is one argument after -c, so its quotes, semicolons and loops are for sh to parse.
  options.argv = {"/bin/sh", "-c", std::move(script)};
  options.directory = dir.path();
  return options;
}

TEST(PtyHarness, ReportsPaletteIndexDefaultAndRgbColoursAndAttributes) {
  TempDir dir;
  // The doubled backslashes leave the octal escapes for the script's printf to turn into bytes;
  // the last three are "┌" in UTF-8. The sleep keeps the shell alive while the cells are read.
  PtyTerminal term(shell(dir,
                         "printf '\\033[37;40mA\\033[90mB\\033[97;1mC\\033[0;38;5;200mD"
                         "\\033[38;2;1;2;3mE\\033[0;7;5mF\\033[0mG\\342\\224\\214'; sleep 5"));
  ASSERT_TRUE(term.wait_for_text(1, 1, "ABCDEFG┌"));

  struct Expected {
    int column;
    int foreground;
    int background;
    bool bold, reverse, blink;
  };
  // -1 stands for the default colour and -2 for an RGB one. B sets only its foreground (90 gives
  // 8), so it keeps A's background 0; the leading 0 in D's sequence resets that to -1 and drops
  // C's bold.
  constexpr Expected kCells[] = {
      {1, 7, 0, false, false, false},   {2, 8, 0, false, false, false},
      {3, 15, 0, true, false, false},   {4, 200, -1, false, false, false},
      {5, -2, -1, false, false, false}, {6, -1, -1, false, true, true},
      {7, -1, -1, false, false, false},
  };
  for (const Expected& e : kCells) {
    SCOPED_TRACE("column " + std::to_string(e.column));
    const CellInfo c = term.cell(1, e.column);
    EXPECT_EQ(c.foreground, e.foreground);
    EXPECT_EQ(c.background, e.background);
    EXPECT_EQ(c.bold, e.bold);
    EXPECT_EQ(c.reverse, e.reverse);
    EXPECT_EQ(c.blink, e.blink);
  }
  EXPECT_EQ(term.cell(1, 5).rgb, 0x010203u);
  EXPECT_EQ(term.cell(1, 8).chars, std::u32string(U"\u250C"));
  // Nothing was written to column 9: its chars are empty, while utf8 gives a space.
  EXPECT_EQ(term.cell(1, 9).chars, std::u32string());
  EXPECT_EQ(term.cell(1, 9).utf8, " ");
}

TEST(PtyHarness, TracksAlternateScreenCursorAndBytesSinceMark) {
  TempDir dir;
  PtyOptions options = shell(dir,
                             "printf '\\033[?1049h\\033[?25l\\033[3;5Hxy'; read a;"
                             " printf '12345\\033[?25h\\033[?1049l'; read b");
  // The script reads whole lines, as the line discipline gives them.
  options.type_before_ready = true;
  PtyTerminal term(options);
  ASSERT_TRUE(term.wait_for_text(3, 5, "xy"));
  EXPECT_TRUE(term.alt_screen());
  EXPECT_FALSE(term.cursor_visible());
  EXPECT_EQ(term.cursor(), (CursorPosition{3, 7}));

  term.send("\r");
  // The line discipline echoes the Enter as \r\n before the script answers.
  ASSERT_TRUE(term.wait_for([&] { return !term.alt_screen(); }, "alternate screen left"));
  term.mark();
  term.send("\r");
  ASSERT_TRUE(term.wait_exit());
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.output_since_mark(), "\r\n");
  EXPECT_EQ(term.bytes_since_mark(), 2u);
  EXPECT_GT(term.bytes_total(), 20u);
}

TEST(PtyHarness, KeysFollowTheCursorKeyModeTheProgramSets) {
  TempDir dir;
  PtyTerminal term(shell(dir,
                         "stty -icanon -echo min 3; printf '\\033[?1h'; head -c 3 | od -An -tx1;"
                         " printf '\\033[?1l'; head -c 3 | od -An -tx1"));
  const auto wrote = [&](const char* mode) {
    return term.wait_for([&] { return term.output().find(mode) != std::string::npos; }, mode);
  };
  ASSERT_TRUE(wrote("\x1b[?1h"));
  term.send_key(VTERM_KEY_UP);
  ASSERT_TRUE(term.wait_for([&] { return term.screen_contains("1b 4f 41"); }, "ESC O A"));
  ASSERT_TRUE(wrote("\x1b[?1l"));
  term.send_key(VTERM_KEY_DOWN);
  ASSERT_TRUE(term.wait_for([&] { return term.screen_contains("1b 5b 42"); }, "ESC [ B"));
  ASSERT_TRUE(term.wait_exit());
}

TEST(PtyHarness, ResizeReachesTheProgram) {
  TempDir dir;
  // A shell runs a trap only after its current command ends, so the short sleeps bound the delay.
  // The loop never ends by itself, hence the SIGKILL.
  PtyTerminal term(shell(dir, "trap 'stty size' WINCH; stty size; while :; do sleep 0.05; done"));
  ASSERT_TRUE(term.wait_for_text(1, 1, "25 80"));
  term.resize(30, 100);
  EXPECT_EQ(term.rows(), 30);
  EXPECT_EQ(term.columns(), 100);
  ASSERT_TRUE(term.wait_for([&] { return term.screen_contains("30 100"); }, "new size"));
  term.signal(SIGKILL);
  const auto status = term.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->signaled);
  EXPECT_EQ(status->signal, SIGKILL);
}

TEST(PtyHarness, ReportsExitStatusAndTerminatingSignal) {
  TempDir dir;
  {
    PtyTerminal term(shell(dir, "exit 3"));
    const auto status = term.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->signaled);
    EXPECT_EQ(status->code, 3);
  }
  {
    PtyTerminal term(shell(dir, "sleep 10"));
    EXPECT_FALSE(term.wait_exit(100ms));
    term.signal(SIGTERM);
    const auto status = term.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->signaled);
    EXPECT_EQ(status->signal, SIGTERM);
  }
}

TEST(PtyHarness, NoticesTerminalSettingsLeftChanged) {
  TempDir dir;
  {
    PtyTerminal term(shell(dir, "stty raw -echo"));
    ASSERT_TRUE(term.wait_exit());
    EXPECT_FALSE(term.termios_restored());
  }
  {
    // The same change, put back before the exit: only the settings left at the end count.
    PtyTerminal term(shell(dir, "saved=$(stty -g); stty raw -echo; stty \"$saved\""));
    ASSERT_TRUE(term.wait_exit());
    EXPECT_TRUE(term.termios_restored());
  }
}

TEST(PtyHarness, CapturesStandardErrorWithInputFromDevNull) {
  TempDir dir;
  // cat meets end of file at once on /dev/null; on a terminal it would wait. Status 4 shows that
  // standard input is no terminal.
  PtyOptions options = shell(dir, "cat; echo oops >&2; [ -t 0 ] || exit 4");
  options.stdin_from_null = true;
  options.capture_stderr = true;
  PtyTerminal term(options);
  const auto status = term.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 4);
  EXPECT_EQ(term.stderr_text(), "oops\n");
  EXPECT_EQ(term.bytes_total(), 0u);
}

// The first key waits until the program has turned echo and canonical
// input off: typed at once, it would be echoed by the line discipline.
TEST(PtyHarness, TheFirstKeyWaitsUntilTheProgramHasTakenTheTerminal) {
  TempDir dir;
  PtyTerminal term(shell(dir, "sleep 0.2; stty -icanon -echo; head -c 1 | od -An -tx1; sleep 5"));
  EXPECT_FALSE(term.terminal_taken());
  term.send("x");
  EXPECT_TRUE(term.terminal_taken());
  ASSERT_TRUE(term.wait_for([&] { return term.screen_contains("78"); }, "the byte read"));
  EXPECT_EQ(term.row_text(1).find('x'), std::string::npos) << term.dump();
}

TEST(PtyHarness, WaitReadyFailsWhenTheProgramKeepsTheLineSettings) {
  TempDir dir;
  PtyTerminal term(shell(dir, "sleep 5"));
  EXPECT_FALSE(term.wait_ready(100ms));
}

// A program is idle once it waits for input: asleep in a read of its input,
// not in a sleep of its own.
TEST(PtyHarness, WaitIdleSeesAProgramWaitForInput) {
  TempDir dir;
  {
    PtyTerminal term(shell(dir, "stty -icanon -echo; printf ready; exec head -c 1"));
    ASSERT_TRUE(term.wait_for_text(1, 1, "ready"));
    EXPECT_TRUE(term.wait_idle());
    term.send("x");
    EXPECT_TRUE(term.wait_exit());
  }
  {
    PtyTerminal term(shell(dir, "stty -icanon -echo; printf ready; exec sleep 5"));
    ASSERT_TRUE(term.wait_for_text(1, 1, "ready"));
    EXPECT_FALSE(term.wait_idle(200ms)) << "asleep, not waiting for input";
  }
}

TEST(PtyHarness, WaitForFailsWithTheScreenWhenTheTimeoutPasses) {
  TempDir dir;
  PtyTerminal term(shell(dir, "printf hello; sleep 5"));
  ASSERT_TRUE(term.wait_for_text(1, 1, "hello"));
  const auto result = term.wait_for_text(1, 1, "bye", 100ms);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find(" 1|hello"), std::string::npos) << result.message();
}

// Keys typed after the program has ended fill the terminal's input queue,
// which nobody empties: the typing fails with the screen instead of
// waiting forever.
TEST(PtyHarness, TypingIntoAFullQueueAfterTheEndFails) {
  TempDir dir;
  PtyOptions options = shell(dir, "stty raw -echo; printf gone");
  options.type_before_ready = true;
  PtyTerminal term(options);
  ASSERT_TRUE(term.wait_exit());
  const std::string keys(1 << 20, 'x');
  EXPECT_NONFATAL_FAILURE(term.send(keys), "the program has ended");
}

// A program run without a terminal is awaited by its end: its status once
// it has ended, nothing while it runs past the bound.
TEST(BackgroundRun, WaitForGivesTheStatusOnceItEndsAndNothingBefore) {
  TempDir dir;
  test::BackgroundRun quick({"/bin/sh", "-c", "exit 3"}, dir.path());
  EXPECT_EQ(quick.wait_for(10s), 3);
  EXPECT_EQ(quick.wait_for(0ms), 3);
  // Killed when it goes out of scope.
  test::BackgroundRun slow({"/bin/sleep", "30"}, dir.path());
  EXPECT_EQ(slow.wait_for(50ms), std::nullopt);
  EXPECT_TRUE(slow.running());
}

}  // namespace
}  // namespace tibrask::e2e
