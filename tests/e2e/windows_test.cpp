// The Windows program, tibrask.exe, run under wine in a pseudo-terminal:
// wine's console draws itself on the terminal as UTF-8 text with colours
// and turns the keys the terminal receives into console input, so the same
// harness reads the screen and types the keys as for the Unix program.
// wine's console takes the terminal's size at the start and never follows a
// resize; the resize logic is tested on the model instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// kProgram is tibrask.exe here; wine runs it.
constexpr const char* kWine = TIBRASK_WINE;

// The wine settings passed on to the program: the prefix and server of the
// run (tools/test_windows.sh makes them), and quiet logs.
std::vector<std::string> wine_environment() {
  std::vector<std::string> env = {"WINEDEBUG=-all"};
  for (const char* name : {"WINEPREFIX", "WINEDLLOVERRIDES", "WINESERVER"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

// Options that run tibrask.exe under wine in dir, on a terminal of the
// given size.
PtyOptions windows_options(const TempDir& dir, int rows = 25, int columns = 80) {
  PtyOptions options;
  options.argv = {kWine, kProgram};
  options.directory = dir.path();
  options.rows = rows;
  options.columns = columns;
  options.extra_env = wine_environment();
  return options;
}

std::unique_ptr<PtyTerminal> start_windows(const TempDir& dir) {
  return std::make_unique<PtyTerminal>(windows_options(dir));
}

// Every test needs the run's wine prefix: without it wine would make one in
// each test's folder, which takes seconds and hundreds of megabytes.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr)
        << "set WINEPREFIX to a prepared prefix (tools/test_windows.sh does)";
  }
};

// The console colour a cell shows. wine draws the console's default
// colours, light grey (7) on black, as the terminal's own default colours.
int console_colour(const CellInfo& cell) { return cell.foreground == -1 ? 7 : cell.foreground; }

// Waits until the menu shows texts with item selected highlighted.
::testing::AssertionResult wait_for_console_menu(PtyTerminal& term, const MenuTexts& texts,
                                                 int selected) {
  return wait_for_menu(term, texts, selected, kDefaultTimeout, console_colour);
}

// Moves the highlight down from item from to item to.
::testing::AssertionResult move_down_to(PtyTerminal& term, const MenuTexts& texts, int from,
                                        int to) {
  return go_down_to(term, texts, from, to, console_colour);
}

// Enter on entry k (selected), types text at the prompt and accepts it.
::testing::AssertionResult rename_entry(PtyTerminal& term, MenuTexts& texts, int k,
                                        const std::string& text) {
  return rename(term, texts, k, text, console_colour);
}

TEST_F(Windows, MenuShowsTheBoxAndNamesInTheirColoursAndEscEndsIt) {
  SampleDir sample;
  auto term = start_windows(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(wait_for_console_menu(*term, texts, 1));
  ASSERT_TRUE(term->wait_quiet(200ms));

  EXPECT_EQ(term->text(1, 1, 3), "┌──");
  EXPECT_EQ(term->text(21, 79, 2), "─┘");
  EXPECT_EQ(term->text(10, 1, 1), "│");
  EXPECT_EQ(console_colour(term->cell(1, 1)), 7);
  EXPECT_EQ(console_colour(term->cell(10, 80)), 7);
  EXPECT_EQ(term->text(2, 3, 11), "01. Warm Up");
  EXPECT_EQ(term->cell(2, 3).foreground, 15);
  EXPECT_EQ(term->text(3, 3, 14), "02. Flat Track");
  EXPECT_EQ(term->cell(3, 3).foreground, 8);
  EXPECT_EQ(term->text(20, 63, 4), "Done");
  for (int row = 22; row <= 25; ++row) EXPECT_EQ(term->row_text(row), std::string(80, ' '));
  for (const CellInfo& c : {term->cell(1, 1), term->cell(2, 3), term->cell(3, 3)}) {
    EXPECT_EQ(c.background, -1) << "the console's black is the terminal's own background";
    EXPECT_FALSE(c.blink);
  }
  EXPECT_FALSE(term->cursor_visible());

  term->send("\x1b");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

TEST_F(Windows, ArrowKeysWalkTheHighlightOverTheColumnsAndDone) {
  struct Step {
    const char* name;
    VTermKey key;
    int count;
    int selected_after;
  };
  const Step kWalk[] = {
      {"Up on 1", VTERM_KEY_UP, 1, 1},
      {"Down", VTERM_KEY_DOWN, 1, 2},
      {"Right to the second column", VTERM_KEY_RIGHT, 1, 21},
      {"Right to the third column", VTERM_KEY_RIGHT, 1, 40},
      {"Left back", VTERM_KEY_LEFT, 2, 2},
      {"Down to the foot of the first column", VTERM_KEY_DOWN, 17, 19},
      {"Right from 19", VTERM_KEY_RIGHT, 1, 38},
      {"Right from 38 to Done", VTERM_KEY_RIGHT, 1, 56},
      {"Left from Done to 38", VTERM_KEY_LEFT, 1, 38},
      {"Down from 38 to 39", VTERM_KEY_DOWN, 1, 39},
  };
  SampleDir sample;
  auto term = start_windows(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(wait_for_console_menu(*term, texts, 1));
  for (const Step& step : kWalk) {
    SCOPED_TRACE(step.name);
    press(*term, step.key, step.count);
    ASSERT_TRUE(wait_for_console_menu(*term, texts, step.selected_after));
  }
  term->send("\x1b");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

// Renames, then "Done": only the renamed field changes, cut or padded to
// its width.
TEST_F(Windows, RenameThenDoneWritesTheFieldByteForByte) {
  struct Case {
    const char* name;
    int entry;
    std::string text;
  };
  const Case kCases[] = {
      {"short name padded", 12, "abc"},
      {"long name cut", 8, "abcdef"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SampleDir sample;
    auto term = start_windows(sample.dir);
    MenuTexts texts;
    ASSERT_TRUE(wait_for_console_menu(*term, texts, 1));
    ASSERT_TRUE(move_down_to(*term, texts, 1, c.entry));
    ASSERT_TRUE(rename_entry(*term, texts, c.entry, c.text));
    ASSERT_TRUE(move_down_to(*term, texts, c.entry, kDone));
    term->send("\r");
    EXPECT_TRUE(ended_cleanly(*term));
    EXPECT_TRUE(sample.file_is(sample.with_name(c.entry, c.text)));
  }
}

// Characters typed on the terminal arrive as Unicode and are stored as their
// code page 437 bytes; one whose byte is a control byte rings the bell and
// is dropped.
TEST_F(Windows, TypedCharactersBecomeTheirCodePageBytes) {
  SampleDir sample;
  auto term = start_windows(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(wait_for_console_menu(*term, texts, 1));
  term->send("\r");
  ASSERT_TRUE(term->wait_for_text(22, 3, "Type a new name: "));
  term->send("\xC3\x9C");  // Ü, 0x9A
  term->send("n");
  term->send("\xE2\x99\xA5");  // ♥, whose byte 3 is Ctrl+C
  term->send("\xC3\xAF");  // ï, 0x8B
  ASSERT_TRUE(term->wait_for_text(22, 3, "Type a new name: Ünï"));
  ASSERT_TRUE(term->wait_for([&] { return term->bell_count() == 1; }, "one bell"));
  term->send("\r");
  ASSERT_TRUE(term->wait_for_text(2, 3, "01. Ünï    "));
  press(*term, VTERM_KEY_RIGHT, 2);
  press(*term, VTERM_KEY_DOWN, 18);
  ASSERT_TRUE(term->wait_for([&] { return term->cell(20, 63).foreground == 15; }, "Done"));
  term->send("\r");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.with_name(1, "\x9An\x8B")));
}

// Esc writes nothing, also after renames.
TEST_F(Windows, EscLeavesTheFileIdentical) {
  for (bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "after a rename" : "at once");
    SampleDir sample;
    auto term = start_windows(sample.dir);
    MenuTexts texts;
    ASSERT_TRUE(wait_for_console_menu(*term, texts, 1));
    if (renamed) {
      ASSERT_TRUE(move_down_to(*term, texts, 1, 3));
      ASSERT_TRUE(rename_entry(*term, texts, 3, "Zed"));
    }
    term->send("\x1b");
    EXPECT_TRUE(ended_cleanly(*term));
    EXPECT_TRUE(sample.file_is(sample.bytes));
  }
}

// Ctrl+C reaches wine's console as a control event; it still breaks off the
// prompt as the key does on Unix.
TEST_F(Windows, CtrlCAtThePromptBreaksOffAndEndsWithoutSaving) {
  SampleDir sample;
  auto term = start_windows(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(wait_for_console_menu(*term, texts, 1));
  term->send("\r");
  ASSERT_TRUE(term->wait_for_text(22, 3, "Type a new name: "));
  term->send("New");
  ASSERT_TRUE(term->wait_for_text(22, 3, "Type a new name: New"));
  term->send("\x03");
  ASSERT_TRUE(term->wait_for_text(22, 3, "Type a new name: New*Break*"));
  const auto closing = [&] { return term->screen_contains("Hit any key to return to system"); };
  ASSERT_TRUE(term->wait_for(closing, "the closing line"));
  EXPECT_TRUE(keep_pressing_until_the_end(*term));
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

// An arrow key rewrites the two labels, not the screen; an idle menu writes
// nothing and spends no processor time.
TEST_F(Windows, OneKeySendsOnlyTheChangedLabelsAndIdleSendsNothing) {
  SampleDir sample;
  auto term = start_windows(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(wait_for_console_menu(*term, texts, 1));
  ASSERT_TRUE(term->wait_quiet(300ms));

  term->mark();
  term->pump_for(1s);
  EXPECT_EQ(term->bytes_since_mark(), 0u) << escape_bytes(term->output_since_mark());

  term->mark();
  press(*term, VTERM_KEY_DOWN);
  ASSERT_TRUE(wait_for_console_menu(*term, texts, 2));
  ASSERT_TRUE(term->wait_quiet(300ms));
  const std::size_t one_key = term->bytes_since_mark();
  EXPECT_GT(one_key, 0u);
  // The whole screen costs about 2.4 KB.
  EXPECT_LT(one_key, 200u) << escape_bytes(term->output_since_mark());

  term->send("\x1b");
  EXPECT_TRUE(ended_cleanly(*term));
}

// Names holding terminal control bytes show their glyphs; none reaches the
// terminal as a control.
TEST_F(Windows, ControlBytesInNamesAreShownAsGlyphs) {
  SampleDir sample;
  std::vector<std::uint8_t> crafted = sample.with_name(1, std::string("\x1b]2;\x01\x9b\x7f", 7));
  test::write_file_bytes(sample.dir.file("elma.res"), crafted);
  auto term = start_windows(sample.dir);
  ASSERT_TRUE(term->wait_for_text(2, 3, "01. ←]2;☺¢⌂"));
  ASSERT_TRUE(term->wait_quiet(200ms));
  EXPECT_EQ(term->text(2, 31, 15), "20. Upside Down");
  EXPECT_EQ(term->bell_count(), 0);
  const std::string& sent = term->output();
  EXPECT_EQ(sent.find("\x1b]"), std::string::npos) << escape_bytes(sent);
  term->send("\x1b");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(crafted));
}

TEST_F(Windows, MissingFileShowsTheErrorScreenAndAnyKeyEndsIt) {
  TempDir dir;
  auto term = start_windows(dir);
  ASSERT_TRUE(wait_for_error_screen(*term));
  for (const ScreenLine& line : kErrorScreen) {
    EXPECT_EQ(console_colour(term->cell(line.row, line.column)), 7);
  }
  ASSERT_TRUE(fs::is_regular_file(dir.file("elma.res")));
  EXPECT_EQ(fs::file_size(dir.file("elma.res")), 0u);
  EXPECT_TRUE(term->running());
  press(*term, VTERM_KEY_DOWN);
  EXPECT_TRUE(ended_cleanly(*term));
}

// A folder named elma.res cannot be read: the report stands under the title.
TEST_F(Windows, UnreadableResourceFileIsReportedUnderTheTitle) {
  TempDir dir;
  fs::create_directory(dir.file("elma.res"));
  auto term = start_windows(dir);
  ASSERT_TRUE(term->wait_for_text(8, 1, "Hit any key to return to system"));
  ASSERT_TRUE(term->wait_quiet(200ms));
  for (const ScreenLine& line : kTitleScreen) {
    EXPECT_EQ(term->row_text(line.row), padded_row(line.column, line.text)) << term->dump();
  }
  const std::regex report(
      "Path/File access error in module QRX      at address [0-9A-F]{4}:[0-9A-F]{4} *");
  EXPECT_TRUE(std::regex_match(term->row_text(6), report)) << term->dump();
  EXPECT_TRUE(keep_pressing_until_the_end(*term));
}

// A window smaller than 80 x 25 at the start shows the notice, and keys do
// nothing while it is up.
TEST_F(Windows, ASmallWindowShowsTheNoticeAndTakesNoKeys) {
  struct Size {
    int rows;
    int columns;
    const char* first_line;
  };
  const Size kSizes[] = {
      {24, 80, "Tibrask: enlarge the terminal to 80 × 25 (it is 80 × 24)"},
      {25, 79, "Tibrask: enlarge the terminal to 80 × 25 (it is 79 × 25)"},
      {10, 40, "Tibrask: enlarge the terminal to 80 × "},
  };
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
    SampleDir sample;
    PtyTerminal term(windows_options(sample.dir, size.rows, size.columns));
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(1).starts_with(size.first_line); },
                              "the notice"));
    ASSERT_TRUE(term.wait_quiet(200ms));
    EXPECT_FALSE(term.screen_contains("Warm Up"));
    term.send("\x1b");
    term.send("\r");
    term.pump_for(300ms);
    EXPECT_TRUE(term.running()) << "a key ended the program behind the notice";
    EXPECT_TRUE(sample.file_is(sample.bytes));
  }
}

// A larger window shows the screen at its top left and nothing elsewhere.
TEST_F(Windows, ALargerWindowShowsTheScreenAtTheTopLeft) {
  SampleDir sample;
  PtyTerminal term(windows_options(sample.dir, 30, 100));
  const MenuTexts texts;
  const auto rows = menu_rows(texts);
  const auto menu_shown = [&] {
    for (int row = 1; row <= 25; ++row) {
      if (term.text(row, 1, 80) != rows[row - 1]) return false;
    }
    return true;
  };
  ASSERT_TRUE(term.wait_for(menu_shown, "the menu at the top left"));
  ASSERT_TRUE(term.wait_quiet(200ms));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(term.text(row, 81, 20), std::string(20, ' ')) << "row " << row;
  }
  for (int row = 26; row <= 30; ++row) {
    EXPECT_EQ(term.row_text(row), std::string(100, ' ')) << "row " << row;
  }
  EXPECT_EQ(term.cell(2, 3).foreground, 15);
  press(term, VTERM_KEY_DOWN);
  ASSERT_TRUE(term.wait_for([&] { return term.cell(3, 3).foreground == 15; }, "item 2"));
  term.send("\x1b");
  EXPECT_TRUE(ended_cleanly(term));
}

// A path in characters outside every code page reaches the program whole:
// it is taken from the wide command line.
TEST_F(Windows, APathInAnyCharactersOnTheCommandLineIsTheFileEdited) {
  TempDir dir;
  const std::string folder = "\xC3\x9Cn\xC3\xAF \xE2\x98\xBA \xF0\x9F\x98\x80";  // Ünï ☺ 😀
  fs::create_directory(dir.file(folder));
  const SampleOptions options;
  write_sample(dir.file(folder + "/elma.res"), options);
  SampleDir expected;  // the same sample, for its bytes and the renamed form

  PtyOptions run = windows_options(dir);
  run.argv.push_back(folder + "/elma.res");
  PtyTerminal term(run);
  MenuTexts texts;
  ASSERT_TRUE(wait_for_console_menu(term, texts, 1));
  ASSERT_TRUE(rename_entry(term, texts, 1, "Uni"));
  ASSERT_TRUE(move_down_to(term, texts, 1, 19));
  press(term, VTERM_KEY_RIGHT, 2);
  ASSERT_TRUE(wait_for_console_menu(term, texts, kDone));
  term.send("\r");
  EXPECT_TRUE(ended_cleanly(term));
  const auto bytes = read_file_bytes(dir.file(folder + "/elma.res"));
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(*bytes == expected.with_name(1, "Uni")) << "the file in the folder was not saved";
  EXPECT_FALSE(fs::exists(dir.file("elma.res")));
}

// With its input redirected the program has no console to draw on: one line
// on standard error, status 1, and elma.res never opened.
TEST_F(Windows, WithoutAConsoleEndsWithStatusOneAndOneLine) {
  TempDir dir;
  PtyOptions options = windows_options(dir);
  options.stdin_from_null = true;
  options.capture_stderr = true;
  PtyTerminal term(options);
  const auto status = term.wait_exit();
  ASSERT_TRUE(status) << term.dump();
  EXPECT_FALSE(status->signaled);
  EXPECT_EQ(status->code, 1);
  EXPECT_EQ(term.stderr_text(), "tibrask: standard input is not a console\n")
      << escape_bytes(term.stderr_text());
  EXPECT_EQ(term.bytes_total(), 0u) << escape_bytes(term.output());
  EXPECT_FALSE(fs::exists(dir.file("elma.res")));
}

}  // namespace
}  // namespace tibrask::e2e
