/*
 * Draws text, control codes and an editable input line into one in-memory screen and hands it to
 * the backend as a whole. Output passes byte by byte through put_byte, put_glyph and line_end into
 * the cells and cursor; it stays unseen until present() runs, which poll_key, wait_key and
 * read_line do before asking for a key. Rows 1 to 24 scroll while row 25 stays put. Cursor column
 * 81 is a real state: the last column is filled, and the wrap is put off until another glyph
 * comes.
 */
#include "platform/console.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/fatal_error.hpp"

namespace tibrask {
namespace {

// Bytes that act when written. The keys with the same names, such as Home and Left, reach
// read_line as scan codes instead.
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
// The last row that scrolls; row 25 never does.
constexpr int kScrollBottom = 24;

constexpr std::string_view kModule = "QRX";
constexpr std::size_t kModuleWidth = 8;

// "XXXX:XXXX" for a location code.
std::string location_text(std::uint32_t location) {
  char text[16];
  // Each half is at most 16 bits, so nine characters and the closing NUL fit: 0x00120034 gives
  // "0012:0034".
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(location >> 16),
                static_cast<unsigned>(location & 0xFFFF));
  return text;
}

}  // namespace

std::string Screen::row_text(int row) const {
  std::string text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column) {
    text[column - 1] = static_cast<char>(at(row, column).byte);
  }
  return text;
}

TextConsole::TextConsole(ConsoleBackend& backend) : backend_(backend) {}

void TextConsole::present() { backend_.show(screen_); }

// Reads a key from the backend, remembering a request to stop.
Key TextConsole::read_key(bool wait) {
  // After a stop the backend is not asked again, so every later wait returns at once instead of
  // blocking.
  if (stopped_) return Key::stop();
  const Key key = backend_.read_key(wait);
  if (key.is_stop()) stopped_ = true;
  return key;
}

void TextConsole::clear_screen() {
  // Row 25 is cleared too, unlike by a written form feed.
  screen_.cells.fill(Cell{' ', colour_});
  screen_.cursor_row = 1;
  screen_.cursor_column = 1;
}

void TextConsole::set_foreground(int colour) {
  // Checked before the narrowing to a byte, which would turn 263 into 7. Cells already drawn keep
  // their colour.
  if (colour < 0 || colour > kMaxColour) {
    throw FatalError{"Illegal function call", location::kSetForeground};
  }
  colour_ = static_cast<std::uint8_t>(colour);
}

void TextConsole::move_cursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    throw FatalError{"Illegal function call", location::kMoveCursor};
  }
  screen_.cursor_row = row;
  screen_.cursor_column = column;
}

void TextConsole::write_line(std::string_view text) {
  const int column = screen_.cursor_column;
  // The room left is 81 minus the column: at column 71, 10 bytes fit and 11 start a new line. From
  // column 1 a longer text simply wraps in put_glyph. An 80-byte text leaves the cursor at column
  // 81, so the closing line_end adds no empty row.
  if (column > 1 && static_cast<int>(text.size()) > kColumns + 1 - column) line_end();
  write_bytes(text);
  line_end();
}

// Scrolls rows 1 to 24 up by one; the new row 24 is blank.
void TextConsole::scroll_up() {
  auto row_start = [this](int row) { return screen_.cells.begin() + (row - 1) * kColumns; };
  // The ranges are half-open, so row_start(25) is the end of row 24. The rows overlap, which a
  // forward copy allows because the target lies before the source.
  std::copy(row_start(2), row_start(kScrollBottom + 1), row_start(1));
  std::fill(row_start(kScrollBottom), row_start(kScrollBottom + 1), Cell{' ', colour_});
}

// Moves the cursor to column 1 of the next row, scrolling from row 24 or 25.
void TextConsole::line_end() {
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
  // Wrapping late lets a glyph fill row 24, column 80 without scrolling the screen until more text
  // follows.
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
      // Writes at least one space: from column 1 it writes eight and stops at column 9.
      do {
        put_glyph(' ');
      } while ((s.cursor_column - 1) % 8 != 0);
      break;
    case kLineFeed:
    // Either byte ends the line by itself, so a CR LF pair ends two.
    case kReturn:
      line_end();
      break;
    case kHome:
      s.cursor_row = 1;
      s.cursor_column = 1;
      break;
    case kFormFeed:
      std::fill(s.cells.begin(), s.cells.begin() + kScrollBottom * kColumns, Cell{' ', colour_});
      s.cursor_row = 1;
      s.cursor_column = 1;
      break;
    case kRight:
      s.cursor_column = std::min(s.cursor_column + 1, kColumns);
      break;
    case kLeft:
      // Column 81 counts as 80 here, so left from it gives 79. Cursor codes stop at the edges and
      // never wrap or scroll.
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
  // Returns at once after a stop, so a loop around this call must check stopped() or it spins.
  if (!stopped_) backend_.wait_for_input();
}

// Drops the backend's queue, then whatever it still delivers without waiting.
void TextConsole::discard_keys() {
  backend_.discard_typeahead();
  for (Key key = read_key(false); !key.empty() && !key.is_stop(); key = read_key(false)) {
  }
}

// The line being edited and where on the screen it starts. The start moves
// up when the echo scrolls the screen.
struct TextConsole::LineEdit {
  std::string text;
  std::size_t cursor = 0;
  bool insert = false;
  int start = 0;  // 0-based cell index of the first byte; may go negative
  // 25 when the line starts on row 25, which keeps echo_line from scrolling.
  int bottom = kScrollBottom;
};

// Shows the edited line from its start, blanks what an earlier, longer
// echo left behind, scrolls when the text runs past the last row, and puts
// the cursor at the edit position.
void TextConsole::echo_line(LineEdit& edit, std::size_t old_length) {
  const int length = static_cast<int>(edit.text.size());
  // A line starting at row 24, column 71 has start 1910. Ten bytes end at cell 1919, still row 24;
  // an eleventh reaches 1920, so the screen scrolls and start becomes 1830.
  while (edit.bottom == kScrollBottom && length > 0 &&
         (edit.start + length - 1) / kColumns >= kScrollBottom) {
    scroll_up();
    edit.start -= kColumns;
  }
  // Covers the longer of both lengths: when Esc empties a 5-byte line, five blanks are drawn.
  const int drawn = static_cast<int>(std::max(edit.text.size(), old_length));
  for (int i = 0; i < drawn; ++i) {
    const int index = edit.start + i;
    // A line begun on row 25 can run past the last cell; the excess stays in the text but is not
    // shown.
    if (index < 0 || index >= kRows * kColumns) continue;
    const std::uint8_t byte = i < length ? static_cast<std::uint8_t>(edit.text[i]) : ' ';
    screen_.cells[index] = Cell{byte, colour_};
  }
  const int index = edit.start + static_cast<int>(edit.cursor);
  int row = index / kColumns + 1;
  int column = index % kColumns + 1;
  // When the text fills row 24, the cursor index 1920 would mean row 25; it becomes row 24, column
  // 81, as put_glyph would leave it.
  if (row > edit.bottom) {
    row = edit.bottom;
    column = kColumns + 1;
  }
  screen_.cursor_row = std::max(row, 1);
  screen_.cursor_column = column;
}

std::optional<std::string> TextConsole::read_line(std::string_view prompt) {
  write_bytes(prompt);
  // From row 24, column 81 the edit would otherwise start at cell 1920, on row 25.
  if (screen_.cursor_column > kColumns) line_end();
  LineEdit edit;
  edit.start = (screen_.cursor_row - 1) * kColumns + (screen_.cursor_column - 1);
  edit.bottom = std::max(screen_.cursor_row, kScrollBottom);
  screen_.cursor_visible = true;
  for (;;) {
    present();
    const Key key = read_key(true);
    if (key.is_stop()) {
      screen_.cursor_visible = false;
      return std::nullopt;
    }
    const std::size_t old_length = edit.text.size();
    std::string& text = edit.text;
    if (key.kind() == Key::Kind::kExtended) {
      switch (key.code()) {
        case scan::kLeft:
          if (edit.cursor > 0) --edit.cursor;
          break;
        case scan::kRight:
          if (edit.cursor < text.size()) ++edit.cursor;
          break;
        case scan::kHome:
          edit.cursor = 0;
          break;
        case scan::kEnd:
          edit.cursor = text.size();
          break;
        case scan::kInsert:
          edit.insert = !edit.insert;
          break;
        case scan::kDelete:
          if (edit.cursor < text.size()) text.erase(edit.cursor, 1);
          break;
        default:
          break;
      }
    } else if (key.kind() == Key::Kind::kCharacter) {
      const std::uint8_t c = key.code();
      if (c == key_byte::kEnter || c == key_byte::kBreak) {
        // Going to the end first makes line_end or "*Break*" follow the whole text, even if the
        // cursor stood in an earlier row.
        edit.cursor = text.size();
        echo_line(edit, old_length);
        screen_.cursor_visible = false;
        if (c == key_byte::kEnter) {
          line_end();
          return text;
        }
        write_bytes("*Break*");
        hit_any_key();
        return std::nullopt;
      }
      if (c == key_byte::kEscape) {
        text.clear();
        edit.cursor = 0;
      } else if (c == key_byte::kBackspace) {
        if (edit.cursor > 0) text.erase(--edit.cursor, 1);
      } else if (c >= ' ') {
        // Editing starts in overtype mode, where typing at the end still appends. The limit
        // applies only to growth, so a full line of 255 bytes can still be overtyped.
        if (edit.insert || edit.cursor == text.size()) {
          if (text.size() >= static_cast<std::size_t>(kMaxLineInput)) {
            backend_.bell();
            continue;
          }
          text.insert(edit.cursor, 1, static_cast<char>(c));
        } else {
          text[edit.cursor] = static_cast<char>(c);
        }
        ++edit.cursor;
      }
    }
    echo_line(edit, old_length);
  }
}

// The last steps of every failure: the closing line, a short pause, a key,
// which it returns.
Key TextConsole::hit_any_key() {
  screen_.cursor_visible = false;
  line_end();
  write_bytes("Hit any key to return to system");
  present();
  // Keys typed before or during the pause are dropped afterwards, so none of them can dismiss the
  // message unread.
  backend_.pause();
  discard_keys();
  const Key key = wait_key();
  line_end();
  present();
  return key;
}

Key TextConsole::fatal_error(std::string_view message, std::uint32_t where,
                             std::string_view offer) {
  screen_.cursor_visible = false;
  line_end();
  std::string module(kModule);
  module.resize(kModuleWidth, ' ');
  write_bytes(message);
  write_bytes(" in ");
  write_bytes("module ");
  write_bytes(module);
  write_bytes(" at address ");
  write_bytes(location_text(where));
  line_end();
  if (!offer.empty()) {
    // The cursor is already in column 1, so this leaves a blank row above the offer. Without an
    // offer, the first line_end in hit_any_key leaves that row instead.
    line_end();
    write_bytes(offer);
  }
  return hit_any_key();
}

}  // namespace tibrask
