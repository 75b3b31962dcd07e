// Starting the program under test in the harness, and the checks that every
// end-to-end test makes once it has ended.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/pty_terminal.hpp"

namespace tibrask::e2e {

inline constexpr const char* kProgram = TIBRASK_BINARY;

// Options that run the program in dir on an 80 x 25 terminal.
inline PtyOptions program_options(const TempDir& dir) {
  PtyOptions options;
  options.argv = {kProgram};
  options.directory = dir.path();
  return options;
}

inline std::unique_ptr<PtyTerminal> start_program(const TempDir& dir) {
  return std::make_unique<PtyTerminal>(program_options(dir));
}

// A row of 80 cells holding text at column (1-based), spaces elsewhere.
inline std::string padded_row(int column, const std::string& text, int width = 80) {
  std::string row(static_cast<std::size_t>(column - 1), ' ');
  row += text;
  if (static_cast<int>(row.size()) < width) row.append(static_cast<std::size_t>(width) - row.size(), ' ');
  return row;
}

// The program ended with exit status 0 and gave the terminal back: normal
// screen, cursor shown, line settings as before.
inline ::testing::AssertionResult ended_cleanly(PtyTerminal& term,
                                                Milliseconds timeout = kDefaultTimeout) {
  const auto status = term.wait_exit(timeout);
  if (!status || status->signaled || status->code != 0) {
    return ::testing::AssertionFailure() << "expected exit status 0, got " << describe(status)
                                         << "\n"
                                         << term.dump();
  }
  if (term.alt_screen()) return ::testing::AssertionFailure() << "alternate screen not left";
  if (!term.cursor_visible()) return ::testing::AssertionFailure() << "cursor left hidden";
  return term.termios_restored();
}

}  // namespace tibrask::e2e
