// The menu's screen: the boxed three-column menu of the 55 labels and
// "Done", where each item sits and how it is painted.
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

struct ItemPosition {
  int row;
  int column;
  friend bool operator==(const ItemPosition&, const ItemPosition&) = default;
};

// Entry k's menu label: "07. " followed by its name.
std::string menu_label(const LevelNameTable& table, int entry);
// Screen row and column of item k's first character.
ItemPosition item_position(int item);
// The text shown for item k: the entry's label, or "    Done" for item 56.
std::string item_text(const LevelNameTable& table, int item);
// Paints the box and all 56 items in the item colour, none highlighted.
void draw_menu(TextConsole& console, const LevelNameTable& table);

}  // namespace tibrask
