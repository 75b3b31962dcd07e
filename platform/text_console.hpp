// The text console: an in-memory 80 x 25 screen of code page 437 cells, the
// cursor, the current colour and the keyboard. It knows nothing of terminals:
// it shows itself through a ConsoleBackend and takes its keys from one.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_backend.hpp"
#include "platform/key.hpp"

namespace tibrask {

// How long the closing line of a report stands before the report takes its
// key: keys typed until then are dropped, so that one typed on for the
// screen before does not dismiss it unread.
inline constexpr std::chrono::milliseconds kReportPause{500};

// The last row that scrolls; row 25 never does.
inline constexpr int kScrollBottom = 24;
// The longest line the line input takes, in bytes.
inline constexpr int kMaxLineInput = 255;

// How the line input ended: the key that ended it (Enter; Ctrl+C, once the
// break report has had its key; or an ending key) and the line typed, which
// counts only after Enter.
struct TypedLine {
  Key end;
  std::string text;

  bool entered() const { return end.is(key_byte::kEnter); }
};

// The console: the screen is drawn into the model and reaches the backend
// as one frame whenever the program waits (for a key, or by present()).
class TextConsole {
 public:
  // report_pause: how long a report's closing line stands before the report
  // takes its key (kReportPause for the program).
  TextConsole(ConsoleBackend& backend, std::chrono::milliseconds report_pause);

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
  // Writes the prompt, edits a line of up to kMaxLineInput bytes and returns
  // it with the key that ended it.
  TypedLine read_line(std::string_view prompt);
  // Blocks until a key is waiting, leaving it to be read; the menu loop idles here.
  void wait_for_input();
  // Drops every key typed so far, showing nothing.
  void discard_keys();
  // While on, Ctrl+C (and Ctrl+\ on Unix) end the program as they end one
  // that reads no keys, by a stop request, instead of being typed.
  void set_interrupt_keys(bool on) { backend_.set_interrupt_keys(on); }
  // True once a stop request came, whether or not a key read has reported it.
  bool stop_requested() const { return backend_.stop_requested(); }
  // Reports a failure and waits for a key, which it returns; the caller then
  // ends the program. A note, when given, is one more line above "Hit any
  // key to return to system": a key the caller acts on instead, or what
  // becomes of the user's work.
  Key fatal_error(std::string_view message, std::uint32_t location, std::string_view note = {});

  const Screen& screen() const { return screen_; }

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
  std::chrono::milliseconds report_pause_;
  Screen screen_;
  std::uint8_t colour_ = kStartColour;
  // Set by the first ending key read; every read returns it from then on.
  std::optional<ConsoleEnd> end_;
};

// The interrupt keys on for as long as it lives (TextConsole::set_interrupt_keys).
class InterruptKeys {
 public:
  explicit InterruptKeys(TextConsole& console) : console_(console) {
    console_.set_interrupt_keys(true);
  }
  ~InterruptKeys() { console_.set_interrupt_keys(false); }
  InterruptKeys(const InterruptKeys&) = delete;
  InterruptKeys& operator=(const InterruptKeys&) = delete;

 private:
  TextConsole& console_;
};

}  // namespace tibrask
