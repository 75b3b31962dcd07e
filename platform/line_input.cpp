// The console's line editor: the prompt, the edited line and its echo, which
// scrolls the screen when the line runs past the last row.
#include <algorithm>

#include "platform/text_console.hpp"

namespace tibrask {

// The line being edited and where on the screen it starts. The start moves
// up when the echo scrolls the screen.
struct TextConsole::LineEdit {
  std::string text;
  std::size_t cursor = 0;
  bool insert = false;
  int start = 0;  // 0-based cell index of the first byte; may go negative
  int bottom = kScrollBottom;
};

// Shows the edited line from its start, blanks what an earlier, longer
// echo left behind, scrolls when the text runs past the last row, and puts
// the cursor at the edit position.
void TextConsole::echo_line(LineEdit& edit, std::size_t old_length) {
  const int length = static_cast<int>(edit.text.size());
  while (edit.bottom == kScrollBottom && length > 0 &&
         (edit.start + length - 1) / kColumns >= kScrollBottom) {
    scroll_up();
    edit.start -= kColumns;
  }
  const int drawn = static_cast<int>(std::max(edit.text.size(), old_length));
  for (int i = 0; i < drawn; ++i) {
    const int index = edit.start + i;
    if (index < 0 || index >= kRows * kColumns) continue;
    const std::uint8_t byte =
        i < length ? static_cast<std::uint8_t>(edit.text[static_cast<std::size_t>(i)]) : ' ';
    screen_.cells[static_cast<std::size_t>(index)] = Cell{byte, colour_};
  }
  const int index = edit.start + static_cast<int>(edit.cursor);
  int row = index / kColumns + 1;
  int column = index % kColumns + 1;
  if (row > edit.bottom) {
    row = edit.bottom;
    column = kColumns + 1;
  }
  screen_.cursor_row = std::max(row, 1);
  screen_.cursor_column = column;
}

TypedLine TextConsole::read_line(std::string_view prompt) {
  write_bytes(prompt);
  if (screen_.cursor_column > kColumns) line_end();
  LineEdit edit;
  edit.start = (screen_.cursor_row - 1) * kColumns + (screen_.cursor_column - 1);
  edit.bottom = std::max(screen_.cursor_row, kScrollBottom);
  screen_.cursor_visible = true;
  for (;;) {
    present();
    const Key key = read_key(true);
    if (key.is_ending()) {
      screen_.cursor_visible = false;
      return {key, ""};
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
        edit.cursor = text.size();
        echo_line(edit, old_length);
        screen_.cursor_visible = false;
        if (c == key_byte::kEnter) {
          line_end();
          return {key, text};
        }
        write_bytes("*Break*");
        // An ending key read as the report's key ends the program as well.
        const Key left_by = hit_any_key();
        return {left_by.is_ending() ? left_by : key, ""};
      }
      if (c == key_byte::kEscape) {
        text.clear();
        edit.cursor = 0;
      } else if (c == key_byte::kBackspace) {
        if (edit.cursor > 0) text.erase(--edit.cursor, 1);
      } else if (c >= ' ') {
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

}  // namespace tibrask
