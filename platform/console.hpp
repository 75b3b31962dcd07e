// The text console: an in-memory 80 x 25 screen of code page 437 cells, the
// cursor, the current colour and the keyboard. It knows nothing of terminals:
// it shows itself through a ConsoleBackend and takes its keys from one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include "platform/key.hpp"

namespace tibrask {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kStartColour = 7;
inline constexpr int kMaxLineInput = 255;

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

  Cell& at(int row, int column) { return cells[(row - 1) * kColumns + (column - 1)]; }
  const Cell& at(int row, int column) const {
    return cells[(row - 1) * kColumns + (column - 1)];
  }
  // The bytes of one row as a string of 80 characters.
  std::string row_text(int row) const;
};

// Where the console's output goes and where its keys come from: the real
// terminal, or a scripted keyboard in tests.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Makes the terminal show the screen; only what changed needs sending.
  virtual void show(const Screen& screen) = 0;
  // The next key: none when none waits and wait is false; otherwise blocks
  // until a key arrives. Key::stop() once the program has been asked to stop.
  virtual Key read_key(bool wait) = 0;
  // Blocks until a key is waiting (or a stop is asked for), without taking it.
  virtual void wait_for_input() = 0;
  // Drops every key typed so far, including any still in the input queue.
  virtual void discard_typeahead() = 0;
  virtual void bell() = 0;
  // The short pause before fatal_error waits for its key.
  virtual void pause() = 0;
};

// The console: the screen is drawn into the model and reaches the backend
// as one frame whenever the program waits (for a key, or by present()).
class TextConsole {
 public:
  explicit TextConsole(ConsoleBackend& backend);

  // Every cell a space in the current colour; cursor to row 1, column 1.
  void clear_screen();
  // Sets the foreground colour, 0 to 31; above that "Illegal function call".
  void set_foreground(int colour);
  // Puts the cursor at row 1-25, column 1-80; out of range "Illegal function call".
  void move_cursor(int row, int column);
  // Writes text, ending the line first when it would not fit, then ends the line.
  void write_line(std::string_view text);
  // Sends the screen as it stands to the backend, as one frame.
  void present();
  // The waiting key, none when none waits; never waits or echoes.
  Key poll_key();
  // Waits for a key and returns it.
  Key wait_key();
  // Writes the prompt, edits a line of up to 255 bytes and returns it. Nothing
  // when Ctrl+C broke the input (after the break report and its key) or the
  // program was asked to stop.
  std::optional<std::string> read_line(std::string_view prompt);
  // Blocks until a key is waiting, leaving it to be read; the menu loop idles here.
  void wait_for_input();
  // Drops every key typed so far, showing nothing.
  void discard_keys();
  // Reports a failure and waits for a key, which it returns; the caller then
  // ends the program. An offer, when given, is one more line above "Hit any
  // key to return to system" that tells of a key the caller acts on instead.
  Key fatal_error(std::string_view message, std::uint32_t location, std::string_view offer = {});
  // True once a key read has reported that the program must stop.
  bool stopped() const { return stopped_; }

  const Screen& screen() const { return screen_; }
  int foreground() const { return colour_; }

 private:
  void put_byte(std::uint8_t byte);
  void put_glyph(std::uint8_t byte);
  void write_bytes(std::string_view text);
  void line_end();
  void scroll_up();
  Key read_key(bool wait);
  Key hit_any_key();

  // Line input helpers.
  struct LineEdit;
  void echo_line(LineEdit& edit, std::size_t old_length);

  ConsoleBackend& backend_;
  Screen screen_;
  std::uint8_t colour_ = kStartColour;
  bool stopped_ = false;
};

}  // namespace tibrask
