/*
 * Turns bytes of text into cells, cursor moves and scrolling on a screen held in memory, which
 * reaches the backend only through present(). Output runs from write_bytes through put_byte to
 * put_glyph, with line_end and scroll_up making room. The calls that poll or wait for input
 * present first, so the user sees the current screen. Key reads share read_key, which stores the
 * first ending key and repeats it from then on. fatal_error writes its report by the same path and
 * finishes in hit_any_key.
 */
#include "platform/text_console.hpp"

#include <algorithm>

#include "platform/fatal_error.hpp"
#include "platform/text.hpp"

namespace tibrask {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kRight = 28;
constexpr std::uint8_t kLeft = 29;
constexpr std::uint8_t kUp = 30;
constexpr std::uint8_t kDown = 31;
constexpr int kMaxColour = 31;

constexpr std::string_view kModule = "QRX";
constexpr std::size_t kModuleWidth = 8;

// "XXXX:XXXX" for a location code.
std::string location_text(std::uint32_t location) {
  // The high half comes first: 0x0001002A gives "0001:002A".
  return hex_unit(static_cast<std::uint16_t>(location >> 16)) + ":" +
         hex_unit(static_cast<std::uint16_t>(location & 0xFFFF));
}

}  // namespace

TextConsole::TextConsole(ConsoleBackend& backend, std::chrono::milliseconds report_pause)
    : backend_(backend), report_pause_(report_pause) {}

void TextConsole::present() { backend_.show(screen_); }

// Reads a key from the backend, remembering the end it reports.
Key TextConsole::read_key(bool wait) {
  // Once an end is stored the backend is not asked again, so even a waiting read returns at once.
  if (end_) return Key::ending(*end_);
  const Key key = backend_.read_key(wait);
  if (key.is_ending()) end_ = key.ending();
  return key;
}

void TextConsole::clear_screen() {
  // Blank cells carry the current colour, so a new colour must be set before clearing to take
  // effect here.
  screen_.cells.fill(Cell{' ', colour_});
  screen_.cursor_row = 1;
  screen_.cursor_column = 1;
}

void TextConsole::set_foreground(int colour) {
  // The range is tested before the cast to a byte, which would turn 256 into 0.
  if (colour < 0 || colour > kMaxColour) {
    throw FatalError{"Illegal function call", location::kSetForeground};
  }
  colour_ = static_cast<std::uint8_t>(colour);
}

void TextConsole::move_cursor(int row, int column) {
  // Column 81, where put_glyph can leave the cursor, cannot be asked for here.
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    throw FatalError{"Illegal function call", location::kMoveCursor};
  }
  screen_.cursor_row = row;
  screen_.cursor_column = column;
}

void TextConsole::write_line(std::string_view text) {
  const int column = screen_.cursor_column;
  // The room left is 81 minus the column: from column 71 ten bytes fit, and eleven start a new
  // row. Control codes count as bytes too. From column 1 a longer text is simply wrapped by
  // put_glyph.
  if (column > 1 && static_cast<int>(text.size()) > kColumns + 1 - column) line_end();
  write_bytes(text);
  line_end();
}

// Scrolls rows 1 to 24 up by one; the new row 24 is blank.
void TextConsole::scroll_up() {
  auto row_start = [this](int row) { return screen_.cells.begin() + (row - 1) * kColumns; };
  // The copy runs forward, which is right for overlapping rows moving up. It ends before row 25,
  // leaving that row untouched.
  std::copy(row_start(2), row_start(kScrollBottom + 1), row_start(1));
  std::fill(row_start(kScrollBottom), row_start(kScrollBottom + 1), Cell{' ', colour_});
}

// Moves the cursor to column 1 of the next row, scrolling from row 24 or 25.
void TextConsole::line_end() {
  // From row 25 the cursor goes back to row 24, so later lines do not overwrite row 25.
  if (screen_.cursor_row >= kScrollBottom) {
    scroll_up();
    screen_.cursor_row = kScrollBottom;
  } else {
    ++screen_.cursor_row;
  }
  screen_.cursor_column = 1;
}

// Shows the byte under the cursor, ending the line first at column 81.
void TextConsole::put_glyph(std::uint8_t byte) {
  // The wrap waits for the next glyph: after column 80 the cursor rests at 81. A full row followed
  // by line_end thus moves down one row, not two.
  if (screen_.cursor_column > kColumns) line_end();
  screen_.at(screen_.cursor_row, screen_.cursor_column) = Cell{byte, colour_};
  ++screen_.cursor_column;
}

// Writes one byte: a few control codes act, every other byte is shown.
void TextConsole::put_byte(std::uint8_t byte) {
  Screen& s = screen_;
  switch (byte) {
    case kBell:
      backend_.bell();
      break;
    case kTab:
      // At least one space is written, so a tab at column 9 goes on to 17. From column 81 the
      // first space wraps, and the tab ends at column 9 of the new row.
      do {
        put_glyph(' ');
      } while ((s.cursor_column - 1) % 8 != 0);
      break;
    // Each of the two codes ends a line by itself, so a return followed by a line feed moves down
    // two rows.
    case kLineFeed:
    case kReturn:
      line_end();
      break;
    case kHome:
      s.cursor_row = 1;
      s.cursor_column = 1;
      break;
    case kFormFeed:
      // Unlike clear_screen, this leaves row 25 as it is.
      std::fill(s.cells.begin(), s.cells.begin() + kScrollBottom * kColumns, Cell{' ', colour_});
      s.cursor_row = 1;
      s.cursor_column = 1;
      break;
    case kRight:
      s.cursor_column = std::min(s.cursor_column + 1, kColumns);
      break;
    case kLeft:
      // A cursor resting at column 81 counts as being at 80, so left takes it to 79.
      s.cursor_column = std::max(std::min(s.cursor_column, kColumns) - 1, 1);
      break;
    case kUp:
      s.cursor_row = std::max(s.cursor_row - 1, 1);
      break;
    case kDown:
      s.cursor_row = std::min(s.cursor_row + 1, kRows);
      break;
    default:
      put_glyph(byte);
  }
}

void TextConsole::write_bytes(std::string_view text) {
  // Bytes are not decoded: a multi-byte UTF-8 character would fill one cell for each byte.
  for (char c : text) put_byte(static_cast<std::uint8_t>(c));
}

Key TextConsole::poll_key() {
  present();
  return read_key(false);
}

Key TextConsole::wait_key() {
  present();
  return read_key(true);
}

void TextConsole::wait_for_input() {
  present();
  // With an end stored there is nothing to wait for; the next read returns it.
  if (!end_) backend_.wait_for_input();
}

// Drops the backend's queue, then whatever it still delivers without waiting.
void TextConsole::discard_keys() {
  backend_.discard_typeahead();
  // The test for an ending key is needed to stop the loop, since read_key would return that key
  // for good. It is not lost by being read here.
  for (Key key = read_key(false); !key.empty() && !key.is_ending(); key = read_key(false)) {
  }
}

// The last steps of every failure: the closing line, a short pause, a key,
// which it returns.
Key TextConsole::hit_any_key() {
  screen_.cursor_visible = false;
  line_end();
  write_bytes("Hit any key to return to system");
  // The line must be on screen before the pause, and keys are dropped only after it, so those
  // typed meanwhile do not answer. An end met while dropping them is what wait_key then returns.
  present();
  backend_.pause(report_pause_);
  discard_keys();
  const Key key = wait_key();
  line_end();
  present();
  return key;
}

Key TextConsole::fatal_error(std::string_view message, std::uint32_t where, std::string_view note) {
  screen_.cursor_visible = false;
  line_end();
  std::string module(kModule);
  // The name is padded to eight columns, so "QRX" is followed by five spaces before " at address
  // ".
  module.resize(kModuleWidth, ' ');
  write_bytes(message);
  write_bytes(" in ");
  write_bytes("module ");
  write_bytes(module);
  write_bytes(" at address ");
  write_bytes(location_text(where));
  line_end();
  if (!note.empty()) {
    line_end();
    write_bytes(note);
  }
  return hit_any_key();
}

}  // namespace tibrask
