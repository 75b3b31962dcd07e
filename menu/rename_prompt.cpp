#include "menu/rename_prompt.hpp"

#include <optional>
#include <string>

#include "menu/menu_screen.hpp"
#include "platform/text_console.hpp"

namespace tibrask {

namespace {

// The prompt sits on the first row below the box, in line with the first
// menu column.
constexpr int kPromptRow = 22;
constexpr int kPromptColumn = 3;
constexpr int kPromptColour = 15;

}  // namespace

std::optional<MenuEnd> prompt_rename(TextConsole& console, LevelNameTable& table, int entry) {
  console.set_foreground(kPromptColour);
  console.move_cursor(kPromptRow, kPromptColumn);
  const TypedLine typed = console.read_line(kRenamePrompt);
  if (typed.end.is_ending()) return menu_end(typed.end.ending());
  if (!typed.entered()) return MenuEnd::kBreak;
  table.set_name(entry, typed.text);

  // Clearing also removes the echo and undoes any scrolling a long line caused.
  console.clear_screen();
  draw_menu(console, table);
  return std::nullopt;
}

}  // namespace tibrask
