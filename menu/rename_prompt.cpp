#include <optional>
#include <string>

#include "menu/menu.hpp"
#include "platform/text_console.hpp"

namespace tibrask {

namespace {

// The prompt sits on the first row below the box, in line with the first
// menu column.
constexpr int kPromptRow = 22;
constexpr int kPromptColumn = 3;
constexpr int kPromptColour = 15;

}  // namespace

bool prompt_rename(TextConsole& console, LevelNameTable& table, Selection selection) {
  console.set_foreground(kPromptColour);
  console.move_cursor(kPromptRow, kPromptColumn);
  const std::optional<std::string> typed = console.read_line(kRenamePrompt);
  if (!typed) return false;
  table.set_name(selection, *typed);

  // Clearing also removes the echo and undoes any scrolling a long line caused.
  console.clear_screen();
  draw_menu(console, table);
  return true;
}

}  // namespace tibrask
