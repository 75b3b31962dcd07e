// The menu's selection loop: the arrows move the highlight, Enter renames or
// chooses Done, Esc quits.
#pragma once

#include <cstdint>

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
// How the menu ends, and with it what becomes of the renames. The menu loop
// returns each but the two ends of a save, which follow kDone.
enum class MenuEnd : std::uint8_t {
  kDone,            // Enter on Done: the renames are saved
  kSaved,           // the save went through: nothing is left unsaved
  kSaveFailed,      // a failed save's report was left with a key other than
                    // the retry: the file stays as it is; the renames are
                    // kept and printed
  kEscape,          // Esc in the menu: the renames are thrown away
  kEscapeOnNotice,  // Esc on the notice of a window too small, over any
                    // screen: thrown away, as by Esc in the menu
  kBreak,           // Ctrl+C in the prompt, after its break report: kept and
                    // printed
  kStopRequest,     // a signal or console control event: kept and printed,
                    // then the program ends as the request asks
  kConsoleGone,     // the terminal or console went away: kept and printed
};

// The end of the menu for an end the console reports.
MenuEnd menu_end(ConsoleEnd why);

// The menu loop: arrows move, Enter renames or chooses Done, Esc quits.
// Returns how it ended; the renames are in table.
MenuEnd run_menu_loop(TextConsole& console, LevelNameTable& table);

}  // namespace tibrask
