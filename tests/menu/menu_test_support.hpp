// Shared helpers of the menu tests: a console on a key script, and the
// screen rendered as text or as colours.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_loop.hpp"
#include "menu/menu_screen.hpp"
#include "menu/rename_prompt.hpp"
#include "platform/text_console.hpp"
#include "table/name_table.hpp"
#include "tests/support/console_view.hpp"
#include "tests/support/scripted_keyboard.hpp"

namespace tibrask::test {

// A console on a scripted keyboard.
struct ConsoleRig {
  ScriptedKeyboard keys;
  TextConsole console{keys, test::kTestPause};
};

// The glyph of a screen byte: the box characters as drawn, printable ASCII as
// itself, anything else as '?'.
inline std::string glyph(std::uint8_t byte) {
  switch (byte) {
    case 0xDA:
      return "┌";
    case 0xC4:
      return "─";
    case 0xBF:
      return "┐";
    case 0xB3:
      return "│";
    case 0xC0:
      return "└";
    case 0xD9:
      return "┘";
    default:
      break;
  }
  if (byte >= 32 && byte < 127) return std::string(1, static_cast<char>(byte));
  return "?";
}

// The 25 rows as text, trailing spaces dropped, each row ended by '\n'.
inline std::string render(const Screen& screen) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int column = 1; column <= kColumns; ++column) line += glyph(screen.at(row, column).byte);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + '\n';
  }
  return out;
}

// The colours of rows first to last, one hexadecimal digit a cell ('.' above 15).
inline std::string colour_map(const Screen& screen, int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const int colour = screen.at(row, column).colour;
      out += colour < 16 ? "0123456789ABCDEF"[colour] : '.';
    }
    out += '\n';
  }
  return out;
}

// The bytes shown in row r from column c on, length n.
inline std::string cells_text(const Screen& screen, int row, int column, std::size_t n) {
  return row_text(screen, row).substr(static_cast<std::size_t>(column - 1), n);
}

// Whether every cell of item k's current text shows in the given colour.
inline bool item_in_colour(const Screen& screen, const LevelNameTable& table, int item,
                           int colour) {
  const ItemPosition at = item_position(item);
  const std::string text = item_text(table, item);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (screen.at(at.row, at.column + static_cast<int>(i)).colour != colour) return false;
  }
  return true;
}

// The items whose text shows wholly in colour 15.
inline std::vector<int> highlighted_items(const Screen& screen, const LevelNameTable& table) {
  std::vector<int> items;
  for (int k = 1; k <= kItemCount; ++k) {
    if (item_in_colour(screen, table, k, kHighlightColour)) items.push_back(k);
  }
  return items;
}

}  // namespace tibrask::test
