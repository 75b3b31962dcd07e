// The program's start, its error screen, its fatal report and its ends, run
// for real in a pseudo-terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/e2e/program.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ErrorScreen, MissingFileShowsCentredLinesInLightGreyOnBlackAndLeavesAnEmptyFile) {
  TempDir dir;
  auto term = start_program(dir);
  ASSERT_TRUE(wait_for_error_screen(*term));

  for (const ScreenLine& line : kErrorScreen) {
    const int length = static_cast<int>(std::string(line.text).size());
    for (int column = line.column; column < line.column + length; ++column) {
      SCOPED_TRACE("row " + std::to_string(line.row) + ", column " + std::to_string(column));
      const CellInfo c = term->cell(line.row, column);
      EXPECT_EQ(c.foreground, 7);
      EXPECT_EQ(c.background, 0);
      EXPECT_FALSE(c.bold);
      EXPECT_FALSE(c.reverse);
      EXPECT_FALSE(c.blink);
    }
  }
  EXPECT_TRUE(term->alt_screen());
  EXPECT_FALSE(term->cursor_visible());
  ASSERT_TRUE(fs::is_regular_file(dir.file("elma.res")));
  EXPECT_EQ(fs::file_size(dir.file("elma.res")), 0u);

  EXPECT_TRUE(term->running());
  term->send("x");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_EQ(fs::file_size(dir.file("elma.res")), 0u);
}

// Any key ends the error screen, extended keys and Esc included.
TEST(ErrorScreen, AnyKeyEndsItWithStatusZero) {
  struct Key {
    const char* name;
    const char* bytes;  // typed as they are, or
    VTermKey key;       // through the emulator when bytes is null
  };
  constexpr Key kKeys[] = {
      {"Enter", "\r", VTERM_KEY_NONE},     {"space", " ", VTERM_KEY_NONE},
      {"Esc", "\x1b", VTERM_KEY_NONE},     {"Down", nullptr, VTERM_KEY_DOWN},
      {"F1", nullptr, function_key(1)},
  };
  for (const Key& key : kKeys) {
    SCOPED_TRACE(key.name);
    TempDir dir;
    auto term = start_program(dir);
    ASSERT_TRUE(wait_for_error_screen(*term));
    if (key.bytes != nullptr) {
      term->send(key.bytes);
    } else {
      term->send_key(key.key);
    }
    EXPECT_TRUE(ended_cleanly(*term));
  }
}

// A file with fewer than 750001 bytes holds no table either.
TEST(ErrorScreen, ShortFileIsLeftUnchanged) {
  TempDir dir;
  const std::string content(750000, '?');
  std::ofstream(dir.file("elma.res"), std::ios::binary) << content;
  auto term = start_program(dir);
  ASSERT_TRUE(wait_for_error_screen(*term));
  term->send("q");
  EXPECT_TRUE(ended_cleanly(*term));
  const auto bytes = read_file_bytes(dir.file("elma.res"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
}

// Keys typed before the program starts are thrown away: the error screen
// still waits for a key of its own.
TEST(ErrorScreen, KeysTypedBeforeTheStartDoNotDismissIt) {
  TempDir dir;
  PtyOptions options = program_options(dir);
  options.typed_ahead = "abc\r \x1b[B\x1b";
  PtyTerminal term(options);
  ASSERT_TRUE(wait_for_error_screen(term));
  term.pump_for(300ms);
  ASSERT_TRUE(term.running()) << "a key typed before the start ended the program";
  term.send(" ");
  EXPECT_TRUE(ended_cleanly(term));
}

// Keys typed while the title is up, during the search, are thrown away too.
TEST(ErrorScreen, KeysTypedDuringTheTitleDoNotDismissIt) {
  using Clock = std::chrono::steady_clock;
  TempDir dir;
  // A large file without the marker keeps the search busy for a while; it
  // is sparse, so it costs no disk space.
  std::ofstream(dir.file("elma.res"), std::ios::binary).put('x');
  fs::resize_file(dir.file("elma.res"), std::uintmax_t{2} << 30);
  auto term = start_program(dir);
  ASSERT_TRUE(term->wait_for_text(4, 19, "Please wait - checking your elma.res-file..."));
  const auto title_seen = Clock::now();
  auto last_key = title_seen;
  while (Clock::now() - title_seen < 20ms && !term->screen_contains("ERROR!")) {
    term->send("k\r");
    term->send_key(VTERM_KEY_DOWN);
    last_key = Clock::now();
    term->pump_for(2ms);
  }
  ASSERT_TRUE(term->wait_for([&] { return term->screen_contains("ERROR!"); }, "the error screen",
                             60s));
  // A key sent just before the error screen appeared may rightly count as
  // typed on it; only a clear gap makes the check meaningful.
  if (Clock::now() - last_key < 100ms) {
    GTEST_SKIP() << "the search ended too soon after the last key to tell";
  }
  ASSERT_TRUE(wait_for_error_screen(*term));
  term->pump_for(300ms);
  ASSERT_TRUE(term->running()) << "a key typed during the title ended the program";
  term->send(" ");
  EXPECT_TRUE(ended_cleanly(*term));
}

// A fatal failure of the file layer: the report under the title screen,
// then a key ends the program with status 0.
TEST(FatalError, UnreadableResourceFileIsReportedUnderTheTitle) {
  TempDir dir;
  fs::create_directory(dir.file("elma.res"));
  auto term = start_program(dir);
  ASSERT_TRUE(term->wait_for_text(8, 1, "Hit any key to return to system"));
  ASSERT_TRUE(term->wait_quiet(200ms));

  for (const ScreenLine& line : kTitleScreen) {
    EXPECT_EQ(term->row_text(line.row), padded_row(line.column, line.text)) << term->dump();
  }
  const std::regex report(
      "Path/File access error in module QRX      at address [0-9A-F]{4}:[0-9A-F]{4} *");
  EXPECT_TRUE(std::regex_match(term->row_text(6), report)) << term->dump();
  for (int row : {3, 5, 7, 9, 10, 25}) {
    EXPECT_EQ(term->row_text(row), padded_row(1, "")) << "row " << row << "\n" << term->dump();
  }
  EXPECT_EQ(term->row_text(8), padded_row(1, "Hit any key to return to system"));

  EXPECT_TRUE(keep_pressing_until_the_end(*term));
}

// SIGTERM and SIGHUP while the error screen waits: the program ends by that
// signal and still gives the terminal back.
TEST(Signals, EndTheProgramBySignalAndGiveTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    auto term = start_program(dir);
    ASSERT_TRUE(wait_for_error_screen(*term));
    term->signal(sig);
    const auto status = term->wait_exit();
    ASSERT_TRUE(status) << term->dump();
    EXPECT_TRUE(status->signaled) << describe(status);
    EXPECT_EQ(status->signal, sig);
    EXPECT_FALSE(term->alt_screen());
    EXPECT_TRUE(term->cursor_visible());
    EXPECT_TRUE(term->termios_restored());
  }
}

// Without a usable terminal the program says why on standard error, ends
// with status 1 and touches neither the terminal nor the directory.
TEST(NoTerminal, EndsWithStatusOneAndOneLineOnStandardError) {
  struct Case {
    const char* name;
    bool stdin_from_null;
    std::optional<std::string> term;
  };
  const Case kCases[] = {
      {"input from /dev/null", true, "xterm-256color"},
      {"TERM=dumb", false, "dumb"},
      {"TERM unset", false, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PtyOptions options = program_options(dir);
    options.stdin_from_null = c.stdin_from_null;
    options.term = c.term;
    options.capture_stderr = true;
    PtyTerminal term(options);
    const auto status = term.wait_exit();
    ASSERT_TRUE(status) << term.dump();
    EXPECT_FALSE(status->signaled);
    EXPECT_EQ(status->code, 1);
    const std::string& err = term.stderr_text();
    EXPECT_GT(err.size(), 1u);
    EXPECT_EQ(err.find('\n'), err.size() - 1) << escape_bytes(err);
    EXPECT_EQ(term.bytes_total(), 0u) << escape_bytes(term.output());
    EXPECT_FALSE(fs::exists(dir.file("elma.res")));
    EXPECT_TRUE(term.termios_restored());
  }
}

// A terminal smaller than 80 x 25 shows a notice; at full size the whole
// screen comes back, and shrinking again brings the notice back.
TEST(SmallTerminal, ShowsANoticeUntilEnlargedTo80By25) {
  struct Size {
    int rows;
    int columns;
  };
  constexpr Size kSizes[] = {{24, 80}, {25, 79}, {10, 40}};
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.columns));
    TempDir dir;
    PtyOptions options = program_options(dir);
    options.rows = size.rows;
    options.columns = size.columns;
    PtyTerminal term(options);
    const auto notice = [&] { return term.screen_contains("enlarge the terminal to 80"); };
    ASSERT_TRUE(term.wait_for(notice, "the notice"));
    EXPECT_FALSE(term.screen_contains("ERROR!"));

    term.resize(25, 80);
    ASSERT_TRUE(wait_for_error_screen(term));
    term.resize(size.rows, size.columns);
    ASSERT_TRUE(term.wait_for(notice, "the notice again"));
    term.resize(25, 80);
    ASSERT_TRUE(wait_for_error_screen(term));
    EXPECT_TRUE(term.running());
    term.send("x");
    EXPECT_TRUE(ended_cleanly(term));
  }
}

}  // namespace
}  // namespace tibrask::e2e
