// The menu editor: the boxed three-column menu of the 55 labels and "Done",
// the selection loop, and the rename prompt.
#pragma once

#include <string>
#include <string_view>

#include "table/name_table.hpp"

namespace tibrask {

class TextConsole;

inline constexpr int kBoxColour = 7;
inline constexpr int kItemColour = 8;
inline constexpr int kHighlightColour = 15;
inline constexpr int kItemCount = 56;
inline constexpr int kDoneItem = 56;
inline constexpr std::string_view kDoneText = "    Done";
inline constexpr std::string_view kRenamePrompt = "Type a new name: ";

// The highlighted menu item, 1 to 56.
using Selection = int;

struct ItemPosition {
  int row;
  int column;
  friend bool operator==(const ItemPosition&, const ItemPosition&) = default;
};

// Screen row and column of item k's first character.
ItemPosition item_position(int item);
// The text shown for item k: the entry's label, or "    Done" for item 56.
std::string_view item_text(const LevelNameTable& table, int item);
// Paints the box and all 56 items in the item colour, none highlighted.
void draw_menu(TextConsole& console, const LevelNameTable& table);

// The selection after a key string; keys other than the four arrows leave it.
Selection next_selection(std::string_view key, Selection selection);
// Repaints the selected item highlighted and its neighbours plain.
void repaint_neighbourhood(TextConsole& console, const LevelNameTable& table,
                           Selection selection);
// The menu loop: arrows move, Enter renames or saves, Esc ends. Never returns.
[[noreturn]] void run_menu_loop(TextConsole& console, ByteFile& files,
                                LevelNameTable& table, FilePosition base);

// Asks for a new name for entry k, cuts it to the field width and redraws.
void prompt_rename(TextConsole& console, LevelNameTable& table, Selection selection);

}  // namespace tibrask
