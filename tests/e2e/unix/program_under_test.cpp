// The Unix program: how the shared scenarios start it and read its colours.
// (What only a Unix terminal does to it: terminal_test.cpp; signals:
// signals_test.cpp.)
#include <gtest/gtest.h>

#include "tests/e2e/program_under_test.hpp"

namespace tibrask::e2e {

namespace {

// The background's palette index; the program sets black (0) itself.
int background_of(const CellInfo& cell) { return cell.background; }

}  // namespace

// It runs in the pseudo-terminal as it is, and the emulator's palette index
// is the console colour. With UTF-8 it draws the code page 437 glyphs; in
// plain C the line-drawing set and "?" stand in.
const ProgramUnderTest& program_under_test() {
  static const ProgramUnderTest kUnix{
      .name = "Unix",
      .options = program_options,
      .foreground = foreground_of,
      .background = background_of,
      .locales = {"C.UTF-8", "C"},
      .alternate_screen = true,
      .no_console_line = "tibrask: standard input is not a terminal\n",
      .notice_surface = "terminal",
      .typed_ahead_is_input_at_the_start = true,
      .idle_visible = true,
  };
  return kUnix;
}

}  // namespace tibrask::e2e
