// What a console shows and where it shows it: the screen's cells, the
// interface of a console backend, and the real console of the system the
// program runs on (the Unix terminal through ncursesw, or the Windows console
// through the Win32 console API).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/key.hpp"

namespace tibrask {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kStartColour = 7;

// One screen position: the byte shown (as its code page 437 glyph) and its
// colour, a foreground of 0 to 31 (16 to 31 blink) on background 0.
struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t colour = kStartColour;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Everything a backend needs to show: the cells, the cursor and whether the
// cursor is visible. Rows and columns are 1-based; column 81 means past the
// last column.
struct Screen {
  std::array<Cell, kRows * kColumns> cells{};
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;

  Cell& at(int row, int column) { return cells[cell_index(row, column)]; }
  const Cell& at(int row, int column) const { return cells[cell_index(row, column)]; }

  // Where the cell at row and column (both on the screen) sits in cells.
  static constexpr std::size_t cell_index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
};

// Where the console's output goes and where its keys come from: the real
// terminal, or a scripted one in tests.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Makes the terminal show the screen; only what changed needs sending.
  virtual void show(const Screen& screen) = 0;
  // The next key: none when none waits and wait is false; otherwise blocks
  // until a key arrives. An ending key (Key::ending) once the program must
  // end, and from then on.
  virtual Key read_key(bool wait) = 0;
  // Blocks until a key is waiting (or the program must end), without taking it.
  virtual void wait_for_input() = 0;
  // Drops every key typed so far, including any still in the input queue.
  virtual void discard_typeahead() = 0;
  // While on, Ctrl+C (and Ctrl+\ on Unix) interrupt the program as they do
  // one that reads no keys: a stop request, not a key.
  virtual void set_interrupt_keys(bool on) = 0;
  // True once a stop request came: a signal or console control event asked
  // the program to end. Reads no key.
  virtual bool stop_requested() const = 0;
  virtual void bell() = 0;
  // The short pause, time long, before a report takes its key.
  virtual void pause(std::chrono::milliseconds time) = 0;
};

// Why the program cannot show its console here (no terminal, or one that
// cannot place the cursor); "" when it can.
std::string console_problem();

// Takes over the console (raw keys, hidden cursor, a screen of its own) and
// gives it back exactly as it was when destroyed. Throws FatalError when the
// console cannot be set up.
std::unique_ptr<ConsoleBackend> open_system_console();

}  // namespace tibrask
