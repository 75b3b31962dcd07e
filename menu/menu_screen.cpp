#include <string>

#include "menu/menu.hpp"
#include "platform/text_console.hpp"

namespace tibrask {

namespace {

// The box is 80 columns wide and 21 rows high, starting at row 1, column 1.
constexpr int kBoxTop = 1;
constexpr int kBoxBottom = 21;
constexpr int kBoxInner = kColumns - 2;

// Code page 437 line characters of the box.
constexpr char kTopLeft = '\xDA';
constexpr char kHorizontal = '\xC4';
constexpr char kTopRight = '\xBF';
constexpr char kVertical = '\xB3';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';

// One menu column: its first item, its last item, its screen column and
// the screen row of its first item.
struct MenuColumn {
  int first;
  int last;
  int column;
  int top_row;
};

constexpr MenuColumn kMenuColumns[] = {
    {1, 19, 3, 2},
    {20, 38, 31, 2},
    {39, 55, 59, 2},
};

// "Done" sits on the bottom row inside the box, level with items 19 and 38.
constexpr ItemPosition kDonePosition{20, 59};

// The 80-character text of box row r.
std::string box_row(int row) {
  if (row == kBoxTop) return kTopLeft + std::string(kBoxInner, kHorizontal) + kTopRight;
  if (row == kBoxBottom) {
    return kBottomLeft + std::string(kBoxInner, kHorizontal) + kBottomRight;
  }
  return kVertical + std::string(kBoxInner, ' ') + kVertical;
}

}  // namespace

// The entry's two-digit number, a full stop, a space and its name.
std::string menu_label(const LevelNameTable& table, int entry) {
  std::string label{static_cast<char>('0' + entry / 10), static_cast<char>('0' + entry % 10), '.',
                    ' '};
  return label + table.name(entry);
}

ItemPosition item_position(int item) {
  if (item == kDoneItem) return kDonePosition;
  for (const MenuColumn& c : kMenuColumns) {
    if (item >= c.first && item <= c.last) return {c.top_row + item - c.first, c.column};
  }
  return kDonePosition;  // not reached for items 1 to 56
}

std::string item_text(const LevelNameTable& table, int item) {
  if (item == kDoneItem) return std::string(kDoneText);
  return menu_label(table, item);
}

void draw_menu(TextConsole& console, const LevelNameTable& table) {
  console.set_foreground(kBoxColour);
  for (int row = kBoxTop; row <= kBoxBottom; ++row) {
    console.move_cursor(row, 1);
    console.write_line(box_row(row));
  }
  for (int item = 1; item <= kItemCount; ++item) {
    const ItemPosition at = item_position(item);
    console.set_foreground(kItemColour);
    console.move_cursor(at.row, at.column);
    console.write_line(item_text(table, item));
  }
}

}  // namespace tibrask
