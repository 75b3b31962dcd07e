// The rename prompt below the menu box.
#pragma once

#include <string_view>

#include "table/name_table.hpp"

namespace tibrask {

class TextConsole;

inline constexpr std::string_view kRenamePrompt = "Type a new name: ";

// Asks for a new name for entry k (1 to 55), cuts it to the field width and
// redraws. False when the prompt was broken off (Ctrl+C or a request to
// stop).
bool prompt_rename(TextConsole& console, LevelNameTable& table, int entry);

}  // namespace tibrask
