// Starting the program under test in the harness, and the checks that every
// end-to-end test makes once it has ended.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
  if (static_cast<int>(row.size()) < width)
    row.append(static_cast<std::size_t>(width) - row.size(), ' ');
  return row;
}

// The terminal is as the program found it: normal screen, cursor shown,
// line settings as before.
inline ::testing::AssertionResult gave_terminal_back(const PtyTerminal& term) {
  if (term.alt_screen()) return ::testing::AssertionFailure() << "alternate screen not left";
  if (!term.cursor_visible()) return ::testing::AssertionFailure() << "cursor left hidden";
  return term.termios_restored();
}

// Makes a search of the file at path slow at no cost: it becomes a sparse
// file of mib MiB without the marker (its holes read as zeros), and each
// read of it waits read_ms first (the preloaded tests/support/slow_pread.cpp);
// the search reads it in blocks of 1 MiB, so it takes about mib x read_ms.
// Returns the NAME=VALUE pairs that a run's environment needs for it. Unix,
// and wine on Unix.
inline std::vector<std::string> slow_search_environment(const std::string& path, int read_ms,
                                                        int mib) {
  std::ofstream(path, std::ios::binary).put('x');
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(mib) << 20);
  std::vector<std::string> env = {std::string("LD_PRELOAD=") + TIBRASK_SLOW_PREAD,
                                  "SLOW_PREAD_FILE=" + std::filesystem::canonical(path).string(),
                                  "SLOW_PREAD_MS=" + std::to_string(read_ms)};
  // AddressSanitizer would refuse a library loaded before its own.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                (asan != nullptr && *asan != '\0' ? ":" : "") + "verify_asan_link_order=0");
  return env;
}

// Makes the search of elma.res in dir slow at no cost (see
// slow_search_environment).
inline void make_search_slow(PtyOptions& options, const TempDir& dir, int read_ms, int mib) {
  for (std::string& pair : slow_search_environment(dir.file("elma.res"), read_ms, mib)) {
    options.extra_env.push_back(std::move(pair));
  }
}

// The program ended with exit status 0 and gave the terminal back: normal
// screen, cursor shown, line settings as before.
inline ::testing::AssertionResult ended_cleanly(PtyTerminal& term,
                                                Milliseconds timeout = kDefaultTimeout) {
  const auto status = term.wait_exit(timeout);
  if (!status || status->signaled || status->code != 0) {
    return ::testing::AssertionFailure()
           << "expected exit status 0, got " << describe(status) << "\n"
           << term.dump();
  }
  return gave_terminal_back(term);
}

// The program ended by sig and gave the terminal back: normal screen,
// cursor shown, line settings as before.
inline ::testing::AssertionResult ended_by_signal(PtyTerminal& term, int sig,
                                                  Milliseconds timeout = kDefaultTimeout) {
  const auto status = term.wait_exit(timeout);
  if (!status || !status->signaled || status->signal != sig) {
    return ::testing::AssertionFailure()
           << "expected the end by " << strsignal(sig) << ", got " << describe(status) << "\n"
           << term.dump();
  }
  return gave_terminal_back(term);
}

// The program would not start: it ended with status 1, wrote one line on
// standard error (captured) and nothing on the terminal, and left the
// terminal's line settings as they were.
inline ::testing::AssertionResult refused_to_start(PtyTerminal& term) {
  const auto status = term.wait_exit();
  if (!status || status->signaled || status->code != 1) {
    return ::testing::AssertionFailure()
           << "expected exit status 1, got " << describe(status) << "\n"
           << term.dump();
  }
  const std::string& err = term.stderr_text();
  if (err.size() < 2 || err.find('\n') != err.size() - 1) {
    return ::testing::AssertionFailure() << "not one line on standard error: " << escape_bytes(err);
  }
  if (term.bytes_total() != 0) {
    return ::testing::AssertionFailure()
           << "wrote to the terminal: " << escape_bytes(term.output());
  }
  return term.termios_restored();
}

// The lines of the error screen and of the title: row, column, text.
struct ScreenLine {
  int row;
  int column;
  const char* text;
};
inline constexpr ScreenLine kErrorScreen[] = {
    {1, 38, "ERROR!"},
    {3, 28, "Can't find level names..."},
    {4, 30, "Press any key to quit"},
};
inline constexpr ScreenLine kTitleScreen[] = {
    {1, 36, "Tibrask 1.0"},
    {2, 36, "by Zumbrek"},
    {4, 19, "Please wait - checking your elma.res-file..."},
};

// The text that row shows on the error screen.
inline std::string error_screen_row(int row) {
  for (const ScreenLine& line : kErrorScreen) {
    if (line.row == row) return padded_row(line.column, line.text);
  }
  return padded_row(1, "");
}

// Waits until the error screen stands complete.
inline ::testing::AssertionResult wait_for_error_screen(PtyTerminal& term,
                                                        Milliseconds timeout = kDefaultTimeout) {
  return term.wait_for(
      [&] {
        for (int row = 1; row <= 25; ++row) {
          if (term.row_text(row) != error_screen_row(row)) return false;
        }
        return true;
      },
      "the error screen", timeout);
}

// Shows that the keys typed last did not end the program, on a screen that
// any key (or any key but Esc) ends: there no key can be a sentinel, so a
// pause, far longer than the program takes to read them, stands in for one.
inline ::testing::AssertionResult still_running_after_the_keys(PtyTerminal& term) {
  using namespace std::chrono_literals;
  term.pump_for(300ms);
  if (term.running()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the keys ended the program\n" << term.dump();
}

// Presses a key every half second until the program ends; then it must end
// cleanly. Timed rule: the failure report's pause (it takes no key until
// a moment has passed); each wait ends as soon as the program does.
inline ::testing::AssertionResult keep_pressing_until_the_end(PtyTerminal& term) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 10 && term.running(); ++i) {
    term.send(" ");
    term.wait_exit(500ms);
  }
  return ended_cleanly(term);
}

}  // namespace tibrask::e2e
