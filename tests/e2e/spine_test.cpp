// The program's start, its error screen, its fatal report, the terminal's
// size at the start and a program without a console, on both programs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/e2e/program_under_test.hpp"
#include "tests/support/side_by_side.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST_P(ErrorScreen, MissingFileShowsCentredLinesInLightGreyOnBlackAndLeavesTheFolderEmpty) {
  TempDir dir;
  auto term = start(dir);
  ASSERT_TRUE(wait_for_error_screen(*term));

  for (const ScreenLine& line : kErrorScreen) {
    const int length = static_cast<int>(std::string(line.text).size());
    for (int column = line.column; column < line.column + length; ++column) {
      SCOPED_TRACE("row " + std::to_string(line.row) + ", column " + std::to_string(column));
      const CellInfo c = term->cell(line.row, column);
      EXPECT_EQ(foreground(c), 7);
      EXPECT_EQ(background(c), 0);
      EXPECT_FALSE(c.bold);
      EXPECT_FALSE(c.reverse);
      EXPECT_FALSE(c.blink);
    }
  }
  EXPECT_EQ(term->alt_screen(), program().alternate_screen);
  EXPECT_TRUE(term->wait_for([&] { return !term->cursor_visible(); }, "the cursor hidden"));
  // No elma.res is made: the folder stays as it was.
  EXPECT_TRUE(fs::is_empty(dir.path()));

  EXPECT_TRUE(term->running());
  term->send("x");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Any key ends the error screen, extended keys and Esc included.
TEST_P(ErrorScreen, AnyKeyEndsItWithStatusZero) {
  struct Key {
    const char* name;
    const char* bytes;  // typed as they are, or
    VTermKey key;       // through the emulator when bytes is null
  };
  constexpr Key kKeys[] = {
      {"Enter", "\r", VTERM_KEY_NONE},  {"space", " ", VTERM_KEY_NONE},
      {"Esc", "\x1b", VTERM_KEY_NONE},  {"Down", nullptr, VTERM_KEY_DOWN},
      {"F1", nullptr, function_key(1)},
  };
  // Each key has a folder and a program of its own: side by side.
  test::side_by_side(kKeys, [&](const Key& key) {
    SCOPED_TRACE(key.name);
    TempDir dir;
    auto term = start(dir);
    ASSERT_TRUE(wait_for_error_screen(*term));
    if (key.bytes != nullptr) {
      term->send(key.bytes);
    } else {
      term->send_key(key.key);
    }
    EXPECT_TRUE(ended_cleanly(*term));
  });
}

// A file with fewer than 750001 bytes holds no table either.
TEST_P(ErrorScreen, ShortFileIsLeftUnchanged) {
  TempDir dir;
  const std::string content(750000, '?');
  test::write_file_text(dir.file("elma.res"), content);
  auto term = start(dir);
  ASSERT_TRUE(wait_for_error_screen(*term));
  term->send("q");
  EXPECT_TRUE(ended_cleanly(*term));
  const auto bytes = read_file_bytes(dir.file("elma.res"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
}

// Keys typed before the program starts are thrown away: the error screen
// still waits for a key of its own.
TEST_P(ErrorScreen, KeysTypedBeforeTheStartDoNotDismissIt) {
  if (!program().typed_ahead_is_input_at_the_start) {
    GTEST_SKIP() << "keys typed before the start reach this program's console at no set time";
  }
  TempDir dir;
  PtyOptions run = options(dir);
  run.typed_ahead = "abc\r \x1b[B\x1b";
  PtyTerminal term(run);
  ASSERT_TRUE(wait_for_error_screen(term));
  ASSERT_TRUE(still_running_after_the_keys(term)) << "a key typed before the start";
  term.send(" ");
  EXPECT_TRUE(ended_cleanly(term));
}

// Keys typed while the title is up, during the search, are thrown away too.
TEST_P(ErrorScreen, KeysTypedDuringTheTitleDoNotDismissIt) {
  using Clock = std::chrono::steady_clock;
  TempDir dir;
  // A search of about 8 x 60 ms: long enough to type during the title and
  // leave a clear gap before the error screen.
  PtyOptions run = options(dir);
  make_search_slow(run, dir, 60, 8);
  auto term = std::make_unique<PtyTerminal>(run);
  ASSERT_TRUE(term->wait_for_text(4, 19, "Please wait - checking your elma.res-file..."));
  const auto title_seen = Clock::now();
  auto last_key = title_seen;
  while (Clock::now() - title_seen < 20ms && !term->screen_contains("ERROR!")) {
    term->send("k\r");
    term->send_key(VTERM_KEY_DOWN);
    last_key = Clock::now();
    term->pump_for(2ms);  // keys spread over the title's first 20 ms
  }
  ASSERT_TRUE(
      term->wait_for([&] { return term->screen_contains("ERROR!"); }, "the error screen", 60s));
  // A key sent just before the error screen appeared may rightly count as
  // typed on it; only a clear gap makes the check meaningful.
  if (Clock::now() - last_key < 100ms) {
    GTEST_SKIP() << "the search ended too soon after the last key to tell";
  }
  ASSERT_TRUE(wait_for_error_screen(*term));
  ASSERT_TRUE(still_running_after_the_keys(*term)) << "a key typed during the title";
  term->send(" ");
  EXPECT_TRUE(ended_cleanly(*term));
}

// A fatal failure of the file layer (a folder named elma.res cannot be
// read): the report under the title screen, then a key ends the program
// with status 0.
TEST_P(FatalError, UnreadableResourceFileIsReportedUnderTheTitle) {
  TempDir dir;
  fs::create_directory(dir.file("elma.res"));
  auto term = start(dir);
  ASSERT_TRUE(term->wait_for_text(8, 1, "Hit any key to return to system"));

  for (const ScreenLine& line : kTitleScreen) {
    EXPECT_EQ(term->row_text(line.row), padded_row(line.column, line.text)) << term->dump();
  }
  const std::regex report(
      "Path/File access error in module QRX      at address [0-9A-F]{4}:[0-9A-F]{4} *");
  EXPECT_TRUE(term->wait_for([&] { return std::regex_match(term->row_text(6), report); },
                             "the report's line"));
  EXPECT_TRUE(std::regex_match(term->row_text(6), report)) << term->dump();
  for (int row : {3, 5, 7, 9, 10, 25}) {
    EXPECT_EQ(term->row_text(row), padded_row(1, "")) << "row " << row << "\n" << term->dump();
  }
  EXPECT_EQ(term->row_text(8), padded_row(1, "Hit any key to return to system"));

  EXPECT_TRUE(keep_pressing_until_the_end(*term));
}

// A terminal smaller than 80 x 25 at the start shows the notice, which
// says how to leave it. Keys do nothing while it is up, but Esc, which ends
// the program as it does in the menu: status 0 and the file untouched.
TEST_P(ScreenSize, ASmallerTerminalShowsTheNoticeWhichOnlyEscLeaves) {
  struct Size {
    int rows;
    int columns;
    const char* first_line_after_surface;
  };
  const Size kSizes[] = {
      {24, 80, " to 80 × 25 (it is 80 × 24)"},
      {25, 79, " to 80 × 25 (it is 79 × 25)"},
      {10, 40, " to 80 × "},
  };
  // Each size has a folder and a program of its own: side by side.
  test::side_by_side(kSizes, [&](const Size& size) {
    // The Unix notice speaks of the terminal, the Windows one of the window.
    const std::string first_line = std::string("Tibrask: enlarge the ") + program().notice_surface +
                                   size.first_line_after_surface;
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
    SampleDir sample;
    PtyOptions run = options(sample.dir);
    run.rows = size.rows;
    run.columns = size.columns;
    PtyTerminal term(run);
    ASSERT_TRUE(
        term.wait_for([&] { return term.row_text(1).starts_with(first_line); }, "the notice"));
    ASSERT_TRUE(term.wait_for([&] { return term.screen_contains("Esc quits without saving."); },
                              "the notice's way out"));
    term.send("x\r");
    press(term, VTERM_KEY_DOWN);
    EXPECT_TRUE(still_running_after_the_keys(term)) << "a key other than Esc behind the notice";
    EXPECT_FALSE(term.screen_contains("Warm Up"));
    term.send("\x1b");
    EXPECT_TRUE(ended_cleanly(term));
    EXPECT_TRUE(sample.file_is(sample.bytes));
  });
}

// A larger terminal shows the screen at its top left and nothing elsewhere.
TEST_P(ScreenSize, ALargerTerminalShowsTheScreenAtTheTopLeft) {
  SampleDir sample;
  PtyOptions run = options(sample.dir);
  run.rows = 30;
  run.columns = 100;
  PtyTerminal term(run);
  const MenuTexts texts;
  ASSERT_TRUE(menu_shows(term, texts, 1));
  EXPECT_EQ(term.cell(2, 3).foreground, 15);
  // Down as a sentinel: once it shows, the first screen has been read whole.
  press(term, VTERM_KEY_DOWN);
  ASSERT_TRUE(menu_shows(term, texts, 2));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(term.text(row, 81, 20), std::string(20, ' ')) << "row " << row;
  }
  for (int row = 26; row <= 30; ++row) {
    EXPECT_EQ(term.row_text(row), std::string(100, ' ')) << "row " << row;
  }
  term.send("\x1b");
  EXPECT_TRUE(ended_cleanly(term));
}

// With its input redirected the program has nothing to draw on: one line
// on standard error, status 1, nothing written, and elma.res never opened.
TEST_P(NoConsole, InputFromNullEndsWithStatusOneAndOneLine) {
  TempDir dir;
  PtyOptions run = options(dir);
  run.stdin_from_null = true;
  run.capture_stderr = true;
  PtyTerminal term(run);
  EXPECT_TRUE(refused_to_start(term));
  EXPECT_EQ(term.stderr_text(), program().no_console_line) << escape_bytes(term.stderr_text());
  EXPECT_FALSE(fs::exists(dir.file("elma.res")));
}

INSTANTIATE_TEST_SUITE_P(, ErrorScreen, ::testing::Values(&program_under_test()), program_name);
INSTANTIATE_TEST_SUITE_P(, FatalError, ::testing::Values(&program_under_test()), program_name);
INSTANTIATE_TEST_SUITE_P(, ScreenSize, ::testing::Values(&program_under_test()), program_name);
INSTANTIATE_TEST_SUITE_P(, NoConsole, ::testing::Values(&program_under_test()), program_name);

}  // namespace
}  // namespace tibrask::e2e
