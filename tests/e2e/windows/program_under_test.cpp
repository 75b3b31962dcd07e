// The Windows program, tibrask.exe, run under wine in a pseudo-terminal:
// wine's console draws itself on the terminal as UTF-8 text with colours
// and turns the keys the terminal receives into console input, so the
// shared scenarios read the screen and type the keys as for the Unix
// program. wine's console takes the terminal's size at the start and never
// follows a resize; the resize logic is tested on the model instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/program_under_test.hpp"
#include "tests/e2e/wine.hpp"

namespace tibrask::e2e {

namespace {

// Options that run tibrask.exe under wine in dir, on an 80 x 25 terminal.
PtyOptions wine_options(const TempDir& dir) {
  PtyOptions options;
  options.argv = {kWine, kProgram};
  options.directory = dir.path();
  options.extra_env = wine_environment();
  options.ready_after_first_output = true;
  return options;
}

// wine draws the console's default colours, light grey (7) on black (0), as
// the terminal's own default colours.
int console_foreground(const CellInfo& cell) { return cell.foreground == -1 ? 7 : cell.foreground; }
int console_background(const CellInfo& cell) { return cell.background == -1 ? 0 : cell.background; }

// Every test needs the run's wine prefix: without it wine would make one in
// each test's folder, which takes seconds and hundreds of megabytes.
class WinePrefix : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr)
        << "set WINEPREFIX to a prepared prefix (tools/test_windows.sh does)";
  }
};
::testing::Environment* const kWinePrefix = ::testing::AddGlobalTestEnvironment(new WinePrefix);

}  // namespace

// wine's console writes UTF-8 whatever the locale, so the glyphs are drawn
// in the one locale the harness gives by default.
const ProgramUnderTest& program_under_test() {
  static const ProgramUnderTest kWindows{
      .name = "Windows",
      .options = wine_options,
      .foreground = console_foreground,
      .background = console_background,
      .locales = {"C.UTF-8"},
      .alternate_screen = false,
      .no_console_line = "tibrask: standard input is not a console\r\n",
      .notice_surface = "window",
      .typed_ahead_is_input_at_the_start = false,
      .idle_visible = false,
  };
  return kWindows;
}

}  // namespace tibrask::e2e
