// The menu editor: the boxed three-column menu of the 55 labels and "Done",
// the selection loop, and the rename prompt.
#pragma once

#include <string>
#include <string_view>

#include "platform/key.hpp"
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

// Entry k's menu label: "07. " followed by its name.
std::string menu_label(const LevelNameTable& table, int entry);
// Screen row and column of item k's first character.
ItemPosition item_position(int item);
// The text shown for item k: the entry's label, or "    Done" for item 56.
std::string item_text(const LevelNameTable& table, int item);
// Paints the box and all 56 items in the item colour, none highlighted.
void draw_menu(TextConsole& console, const LevelNameTable& table);

// The selection after a key; keys other than the four arrows leave it.
Selection next_selection(Key key, Selection selection);
// Repaints the selected item highlighted and its neighbours plain.
void repaint_neighbourhood(TextConsole& console, const LevelNameTable& table,
                           Selection selection);
// How the menu loop ended: Enter on Done (save the names); Ctrl+C in the
// prompt, after its break report (the file is kept as it is, but the renames
// are not thrown away unseen); or Esc or a request to stop, which keep the
// file as it is.
enum class MenuChoice { kSave, kBreak, kQuit };

// The menu loop: arrows move, Enter renames or chooses Done, Esc quits.
// Returns the choice; the renames are in table.
MenuChoice run_menu_loop(TextConsole& console, LevelNameTable& table);

// Asks for a new name for entry k, cuts it to the field width and redraws.
// False when the prompt was broken off (Ctrl+C or a request to stop).
bool prompt_rename(TextConsole& console, LevelNameTable& table, Selection selection);

}  // namespace tibrask
