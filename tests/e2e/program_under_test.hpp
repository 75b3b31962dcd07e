// The program the end-to-end scenarios run: the Unix one in the
// pseudo-terminal, or the Windows one under wine in the same. The scenarios
// are written once (menu_test.cpp, spine_test.cpp) and compiled into both
// test binaries; a run differs only in how the program starts and how the
// colours of a cell read back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"

namespace tibrask::e2e {

// One program the shared scenarios run.
struct ProgramUnderTest {
  // The last part of each test's name: letters, digits and underscores.
  const char* name;
  // Options that run the program in dir on an 80 x 25 terminal.
  PtyOptions (*options)(const TempDir& dir);
  // The console colour of a cell's text and of its background.
  ColourOf foreground;
  ColourOf background;
  // The locales whose glyphs and stand-ins the program draws; wine's
  // console writes UTF-8 whatever the locale.
  std::vector<std::string> locales;
  // Whether the terminal shows the alternate screen while the program runs:
  // the Unix program switches to it, wine's console draws on the main one.
  bool alternate_screen;
  // The line the program writes on standard error when its input is not
  // the console or terminal.
  const char* no_console_line;
  // What the notice of a window too small asks the user to enlarge.
  const char* notice_surface;
  // Whether bytes typed on the terminal before the start are the program's
  // input from its start, for it to throw away. wine's console moves them
  // into console input on its own time, which may come after the program
  // has emptied its input; under wine no test can type "before the start".
  bool typed_ahead_is_input_at_the_start;
  // Whether the test sees the program wait for input (PtyTerminal::
  // wait_idle): the Unix program is one process of one thread; under wine
  // the program's threads and wine's own share the process.
  bool idle_visible;
};

// The program this test binary runs; each binary defines it once.
const ProgramUnderTest& program_under_test();

// The program as GoogleTest prints the parameter: its name.
inline void PrintTo(const ProgramUnderTest* program, std::ostream* out) { *out << program->name; }

// A test's name ends in the name of the program it runs.
inline std::string program_name(const ::testing::TestParamInfo<const ProgramUnderTest*>& info) {
  return info.param->name;
}

// The fixture of the shared scenarios: the program comes as the parameter,
// and the menu helpers read colours the way that program shows them.
class ProgramTest : public ::testing::TestWithParam<const ProgramUnderTest*> {
 protected:
  const ProgramUnderTest& program() const { return *GetParam(); }
  PtyOptions options(const TempDir& dir) const { return program().options(dir); }
  std::unique_ptr<PtyTerminal> start(const TempDir& dir) const {
    return std::make_unique<PtyTerminal>(options(dir));
  }
  int foreground(const CellInfo& cell) const { return program().foreground(cell); }
  int background(const CellInfo& cell) const { return program().background(cell); }

  // Waits until the menu shows texts with item selected highlighted.
  ::testing::AssertionResult menu_shows(PtyTerminal& term, const MenuTexts& texts,
                                        int selected) const {
    return wait_for_menu(term, texts, selected, kDefaultTimeout, program().foreground);
  }
  // Moves the highlight down from item from to item to.
  ::testing::AssertionResult move_down(PtyTerminal& term, const MenuTexts& texts, int from,
                                       int to) const {
    return go_down_to(term, texts, from, to, program().foreground);
  }
  // Shows that the keys typed last left the highlight on item.
  ::testing::AssertionResult still_on(PtyTerminal& term, const MenuTexts& texts, int item) const {
    return menu_still_on(term, texts, item, program().foreground);
  }
  // Renames entry k (selected) to text through the prompt.
  ::testing::AssertionResult rename_to(PtyTerminal& term, MenuTexts& texts, int k,
                                       const std::string& text) const {
    return rename(term, texts, k, text, program().foreground);
  }
};

// The menu on a sample file, the error screen, the failure report, the
// terminal's size at the start, and a program without a console.
class Menu : public ProgramTest {};
class ErrorScreen : public ProgramTest {};
class FatalError : public ProgramTest {};
class ScreenSize : public ProgramTest {};
class NoConsole : public ProgramTest {};

}  // namespace tibrask::e2e
