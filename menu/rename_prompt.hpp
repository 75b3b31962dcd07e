// The rename prompt below the menu box.
#pragma once

#include <optional>
#include <string_view>

#include "menu/menu_loop.hpp"
#include "table/name_table.hpp"

namespace tibrask {

class TextConsole;

inline constexpr std::string_view kRenamePrompt = "Type a new name: ";

// Asks for a new name for entry k (1 to 55), cuts it to the field width and
// redraws. Nothing once renamed; the menu's end when the prompt ended it
// instead (Ctrl+C, or an end the console reports).
std::optional<MenuEnd> prompt_rename(TextConsole& console, LevelNameTable& table, int entry);

}  // namespace tibrask
