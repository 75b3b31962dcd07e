// The menu's selection loop: the arrows move the highlight, Enter renames or
// chooses Done, Esc quits.
#pragma once

#include "platform/key.hpp"
#include "table/name_table.hpp"

namespace tibrask {

class TextConsole;

// The highlighted menu item, 1 to 56.
using Selection = int;

// The selection after a key; keys other than the four arrows leave it.
Selection next_selection(Key key, Selection selection);
// Repaints the selected item highlighted and its neighbours plain.
void repaint_neighbourhood(TextConsole& console, const LevelNameTable& table, Selection selection);
// How the menu loop ended: Enter on Done (save the names); Ctrl+C in the
// prompt, after its break report (the file is kept as it is, but the renames
// are not thrown away unseen); or Esc or a request to stop, which keep the
// file as it is.
enum class MenuChoice { kSave, kBreak, kQuit };

// The menu loop: arrows move, Enter renames or chooses Done, Esc quits.
// Returns the choice; the renames are in table.
MenuChoice run_menu_loop(TextConsole& console, LevelNameTable& table);

}  // namespace tibrask
