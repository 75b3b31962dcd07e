#include "menu/menu_loop.hpp"

#include <optional>
#include <string>

#include "menu/menu_screen.hpp"
#include "menu/rename_prompt.hpp"
#include "platform/text_console.hpp"

namespace tibrask {

namespace {

// Items per menu column: Left and Right move by this much.
constexpr int kColumnStep = 19;
// The last item of the second menu column, level with Done.
constexpr int kLevelWithDone = 38;

enum class Arrow { kNone, kUp, kDown, kLeft, kRight };

struct ArrowKey {
  std::uint8_t scan_code;
  Arrow arrow;
};

constexpr ArrowKey kArrowKeys[] = {
    {scan::kUp, Arrow::kUp},
    {scan::kDown, Arrow::kDown},
    {scan::kLeft, Arrow::kLeft},
    {scan::kRight, Arrow::kRight},
};

// The arrow a key stands for.
Arrow arrow_of(Key key) {
  for (const ArrowKey& a : kArrowKeys) {
    if (key.is_extended(a.scan_code)) return a.arrow;
  }
  return Arrow::kNone;
}

// The item in the same screen row of the menu column to the left, or 0.
int left_neighbour(Selection s) {
  if (s == kDoneItem) return kLevelWithDone;
  return s > kColumnStep ? s - kColumnStep : 0;
}

// The item in the same screen row of the menu column to the right, or 0.
// Row 19 of the third column is blank, so 37 has none.
int right_neighbour(Selection s) {
  if (s == kLevelWithDone) return kDoneItem;
  return s < 2 * kColumnStep - 1 ? s + kColumnStep : 0;
}

// Writes one item at its place in the given colour.
void paint_item(TextConsole& console, const LevelNameTable& table, int item, int colour) {
  const ItemPosition at = item_position(item);
  console.set_foreground(colour);
  console.move_cursor(at.row, at.column);
  console.write_line(item_text(table, item));
}

}  // namespace

Selection next_selection(Key key, Selection selection) {
  switch (arrow_of(key)) {
    case Arrow::kUp:
      return selection > 1 ? selection - 1 : 1;
    case Arrow::kDown:
      return selection < kDoneItem ? selection + 1 : kDoneItem;
    case Arrow::kLeft: {
      const int left = left_neighbour(selection);
      return left != 0 ? left : selection;
    }
    case Arrow::kRight: {
      const int right = right_neighbour(selection);
      return right != 0 ? right : selection;
    }
    case Arrow::kNone:
      break;
  }
  return selection;
}

void repaint_neighbourhood(TextConsole& console, const LevelNameTable& table, Selection selection) {
  if (selection > 1) paint_item(console, table, selection - 1, kItemColour);
  if (const int left = left_neighbour(selection); left != 0) {
    paint_item(console, table, left, kItemColour);
  }
  paint_item(console, table, selection, kHighlightColour);
  if (const int right = right_neighbour(selection); right != 0) {
    paint_item(console, table, right, kItemColour);
  }
  if (selection < kDoneItem) paint_item(console, table, selection + 1, kItemColour);
}

MenuEnd menu_end(ConsoleEnd why) {
  switch (why) {
    case ConsoleEnd::kStopRequest:
      return MenuEnd::kStopRequest;
    case ConsoleEnd::kGone:
      return MenuEnd::kConsoleGone;
    case ConsoleEnd::kEscapeOnNotice:
      return MenuEnd::kEscapeOnNotice;
  }
  return MenuEnd::kConsoleGone;
}

MenuEnd run_menu_loop(TextConsole& console, LevelNameTable& table) {
  // Keys typed during the search, the load and the first drawing are dropped.
  console.discard_keys();
  Selection selection = 1;
  for (;;) {
    repaint_neighbourhood(console, table, selection);
    const Key key = console.poll_key();
    if (key.empty()) {
      // Nothing typed: sleep until a key arrives instead of spinning.
      console.wait_for_input();
      continue;
    }
    if (key.is_ending()) return menu_end(key.ending());
    if (key.is(key_byte::kEscape)) return MenuEnd::kEscape;
    if (arrow_of(key) != Arrow::kNone) {
      selection = next_selection(key, selection);
    } else if (key.is(key_byte::kEnter)) {
      if (selection == kDoneItem) return MenuEnd::kDone;
      if (const std::optional<MenuEnd> end = prompt_rename(console, table, selection)) return *end;
    }
  }
}

}  // namespace tibrask
