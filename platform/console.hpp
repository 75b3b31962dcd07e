// The text console: an in-memory 80 x 25 screen of code page 437 cells, the
// cursor, the current colour and the keyboard. It knows nothing of terminals:
// it shows itself through a ConsoleBackend and takes its keys from one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tibrask {

class ByteFile;

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kStartColour = 7;
inline constexpr int kMaxLineInput = 255;

// Extended keys arrive as the character 0 followed by their PC scan code.
namespace scan {
inline constexpr unsigned char kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr unsigned char kHome = 71;
inline constexpr unsigned char kUp = 72;
inline constexpr unsigned char kPageUp = 73;
inline constexpr unsigned char kLeft = 75;
inline constexpr unsigned char kRight = 77;
inline constexpr unsigned char kEnd = 79;
inline constexpr unsigned char kDown = 80;
inline constexpr unsigned char kPageDown = 81;
inline constexpr unsigned char kInsert = 82;
inline constexpr unsigned char kDelete = 83;
inline constexpr unsigned char kF11 = 133;
inline constexpr unsigned char kF12 = 134;
}  // namespace scan

// The two-character key string of an extended key.
inline std::string extended_key(unsigned char scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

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
  // The next key string: "" when none waits and wait is false; otherwise
  // blocks until a key arrives.
  virtual std::string read_key(bool wait) = 0;
  // Blocks until a key is waiting, without taking it.
  virtual void wait_for_input() = 0;
  // Drops every key typed so far, including any still in the input queue.
  virtual void discard_typeahead() = 0;
  virtual void bell() = 0;
  // The short pause before fatal_error waits for its key.
  virtual void pause() = 0;
};

// A failure of the console or the file layer. It carries the message of
// its case and a location code; the main flow turns it into the report of
// TextConsole::fatal_error.
struct FatalError {
  std::string message;
  std::uint32_t location = 0;  // shown as XXXX:XXXX
};

// Thrown by the program's ends; main catches it once the terminal has been
// given back. signal is non-zero when a signal ended the program.
struct ProgramEnd {
  int status = 0;
  int signal = 0;
};

// Location codes of the failures raised here (segment in the high half).
namespace location {
inline constexpr std::uint32_t kMoveCursor = 0x0C01'0010;
inline constexpr std::uint32_t kSetForeground = 0x0C01'0020;
}  // namespace location

class TextConsole {
 public:
  TextConsole(ConsoleBackend& backend, ByteFile& files);

  // Every cell a space in the current colour; cursor to row 1, column 1.
  void clear_screen();
  // Sets the foreground colour, 0 to 31; above that "Illegal function call".
  void set_foreground(int colour);
  // Puts the cursor at row 1-25, column 1-80; out of range "Illegal function call".
  void move_cursor(int row, int column);
  // Writes text, ending the line first when it would not fit, then ends the line.
  void write_line(std::string_view text);
  // The waiting key string, "" when none; never waits or echoes.
  std::string poll_key();
  // Waits for a key and returns its first character (0 for an extended key).
  char wait_key();
  // Writes the prompt, edits a line of up to 255 bytes and returns it.
  std::string read_line(std::string_view prompt);
  // Blocks until a key is waiting, leaving it to be read; the menu loop idles here.
  void wait_for_input();
  // Calls poll_key until it returns "", after dropping the terminal's queue.
  void discard_keys();
  // Reports a failure, waits for a key and ends the program with status 0.
  [[noreturn]] void fatal_error(std::string_view message, std::uint32_t location);
  // Closes all files, leaves the screen as it is and ends with status 0.
  [[noreturn]] void end_program();

  const Screen& screen() const { return screen_; }
  int foreground() const { return colour_; }

 private:
  void put_byte(std::uint8_t byte);
  void put_glyph(std::uint8_t byte);
  void write_bytes(std::string_view text);
  void line_end();
  void scroll_up();
  void present();
  [[noreturn]] void hit_any_key();

  // Line input helpers.
  struct LineEdit;
  void echo_line(LineEdit& edit, std::size_t old_length);

  ConsoleBackend& backend_;
  ByteFile& files_;
  Screen screen_;
  std::uint8_t colour_ = kStartColour;
};

}  // namespace tibrask
