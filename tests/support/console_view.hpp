// What tests read off a console that the program itself never needs: a
// row's bytes, and the colour the next text is written in.
#pragma once

#include <string>

#include "platform/console_backend.hpp"
#include "platform/text_console.hpp"

namespace tibrask::test {

// The bytes of one row (1 to 25) as a string of 80 characters.
inline std::string row_text(const Screen& screen, int row) {
  std::string text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column) {
    text[static_cast<std::size_t>(column - 1)] = static_cast<char>(screen.at(row, column).byte);
  }
  return text;
}

// The colour the console writes in now: a copy of it, cleared, shows that
// colour in every cell. The console itself is left as it is.
inline int foreground(const TextConsole& console) {
  TextConsole copy = console;
  copy.clear_screen();
  return copy.screen().at(1, 1).colour;
}

}  // namespace tibrask::test
