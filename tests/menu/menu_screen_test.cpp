/*
 * Checks the menu's drawing in isolation: where an item's text starts, what the text is, and how
 * the whole box looks once drawn. No key is pressed here; each drawing test builds its own console
 * and name table, draws once and reads the screen model back. The same screen is read as rendered
 * text, as a map of colour digits and as raw bytes, since each shows errors the others hide. The
 * two large constants hold the menu with the default names and are shared by the first two drawing
 * tests, so a change to the layout or to a default name has to be made in both.
 */
#include <gtest/gtest.h>

#include "menu_test_support.hpp"
#include "tests/support/console_view.hpp"

namespace tibrask::test {
namespace {

// An item and the cell its text starts in, row first, both counted from 1.
struct PositionCase {
  int item;
  ItemPosition expected;
};

// The ends of each column and the steps between them. Items 1-19 sit in row item + 1; the second
// column starts again at 20, so 37 is in row 37 - 20 + 2 = 19. Item 55 ends the third column in
// row 18, and 56 skips row 19 to line up with 19 and 38.
constexpr PositionCase kPositionCases[] = {
    {1, {2, 3}},    {2, {3, 3}},   {19, {20, 3}},  {20, {2, 31}},  {37, {19, 31}},
    {38, {20, 31}}, {39, {2, 59}}, {55, {18, 59}}, {56, {20, 59}},
};

TEST(ItemPosition, FillsThreeColumnsTopToBottomWithDoneInRowTwenty) {
  for (const PositionCase& c : kPositionCases) {
    EXPECT_EQ(item_position(c.item), c.expected) << "item " << c.item;
  }
}

// An empty name still leaves the four characters of its prefix, and trailing blanks are kept.
TEST(ItemText, IsTheNumberedNameUnchangedOrDone) {
  LevelNameTable table = default_name_table();
  table.set_name(5, "");
  // The length is given because the name holds a zero byte; without it the string would end after
  // "a".
  table.set_name(9, std::string("a\0b  ", 5));
  // The four blanks stand where a number would, so they count as part of the item's text.
  EXPECT_EQ(item_text(table, 56), "    Done");
  EXPECT_EQ(item_text(table, 1), "01. Warm Up");
  EXPECT_EQ(item_text(table, 5), "05. ");
  // Four prefix bytes and five name bytes make 9; the view needs the count for the same zero byte.
  EXPECT_EQ(item_text(table, 9), std::string_view("09. a\0b  ", 9));
}

// The screen as render gives it: 21 rows of box, then four blank rows that come out as empty
// lines. The box characters take several bytes each here but one cell on the screen.
constexpr const char* kDefaultMenu =
    "┌──────────────────────────────────────────────────────────────────────────────┐\n"
    "│ 01. Warm Up                 20. Upside Down             39. Haircut          │\n"
    "│ 02. Flat Track              21. Hangman                 40. Double Trouble   │\n"
    "│ 03. Twin Peaks              22. Slalom                  41. Framework        │\n"
    "│ 04. Over and Under          23. Quick Round             42. Enduro           │\n"
    "│ 05. Uphill Battle           24. Ramp Frenzy             43. He He            │\n"
    "│ 06. Long Haul               25. Precarious              44. Freefall         │\n"
    "│ 07. Hi Flyer                26. Circuitous              45. Sink             │\n"
    "│ 08. Tag                     27. Shelf Life              46. Bowling          │\n"
    "│ 09. Tunnel Terror           28. Bounce Back             47. Enigma           │\n"
    "│ 10. The Steppes             29. Headbanger              48. Downhill         │\n"
    "│ 11. Gravity Ride            30. Pipe                    49. What the Heck    │\n"
    "│ 12. Islands in the Sky      31. Animal Farm             50. Expert System    │\n"
    "│ 13. Hill Legend             32. Steep Corner            51. Tricks Abound    │\n"
    "│ 14. Loop-de-Loop            33. Zig Zag                 52. Hang Tight       │\n"
    "│ 15. Serpents Tale           34. Bumpy Journey           53. Hooked           │\n"
    "│ 16. New Wave                35. Labyrinth Pro           54. Apple Harvest    │\n"
    "│ 17. Labyrinth               36. Fruit in the Den        55. More Levels      │\n"
    "│ 18. Spiral                  37. Jaws                                         │\n"
    "│ 19. Turnaround              38. Curvaceous                  Done             │\n"
    "└──────────────────────────────────────────────────────────────────────────────┘\n"
    "\n"
    "\n"
    "\n"
    "\n";

// Box cells in 7, item texts in 8.
constexpr const char* kDefaultMenuColours =
    "77777777777777777777777777777777777777777777777777777777777777777777777777777777\n"
    "77888888888887777777777777777788888888888888877777777777778888888888877777777777\n"
    "77888888888888887777777777777788888888888777777777777777778888888888888888887777\n"
    "77888888888888887777777777777788888888887777777777777777778888888888888777777777\n"
    "77888888888888888888777777777788888888888888877777777777778888888888777777777777\n"
    "77888888888888888887777777777788888888888888877777777777778888888887777777777777\n"
    "77888888888888877777777777777788888888888888777777777777778888888888887777777777\n"
    "77888888888888777777777777777788888888888888777777777777778888888877777777777777\n"
    "77888888877777777777777777777788888888888888777777777777778888888888877777777777\n"
    "77888888888888888887777777777788888888888888877777777777778888888888777777777777\n"
    "77888888888888888777777777777788888888888888777777777777778888888888887777777777\n"
    "77888888888888888877777777777788888888777777777777777777778888888888888888877777\n"
    "77888888888888888888888877777788888888888888877777777777778888888888888888877777\n"
    "77888888888888888777777777777788888888888888887777777777778888888888888888877777\n"
    "77888888888888888877777777777788888888888777777777777777778888888888888877777777\n"
    "77888888888888888887777777777788888888888888888777777777778888888888777777777777\n"
    "77888888888888777777777777777788888888888888888777777777778888888888888888877777\n"
    "77888888888888877777777777777788888888888888888888777777778888888888888887777777\n"
    "77888888888877777777777777777788888888777777777777777777777777777777777777777777\n"
    "77888888888888887777777777777788888888888888777777777777778888888877777777777777\n"
    "77777777777777777777777777777777777777777777777777777777777777777777777777777777\n";

TEST(DrawMenu, PaintsTheBoxAndAllItemsOnAClearedScreen) {
  ConsoleRig rig;
  const LevelNameTable table = default_name_table();
  rig.console.clear_screen();
  draw_menu(rig.console, table);
  const Screen& screen = rig.console.screen();

  EXPECT_EQ(render(screen), kDefaultMenu);
  // The colours show what the text cannot: the four blanks before Done are in the item colour,
  // while the gaps between columns are in the box colour.
  EXPECT_EQ(colour_map(screen, 1, 21), kDefaultMenuColours);
  // The raw box bytes, not only their rendering.
  EXPECT_EQ(row_text(screen, 1), "\xDA" + std::string(78, '\xC4') + "\xBF");
  // Row 19 has no third item: 12 cells, 18 blanks, item 37 in columns 31-38, then 41 blanks up to
  // the border in column 80.
  EXPECT_EQ(row_text(screen, 19),
            "\xB3 18. Spiral" + std::string(18, ' ') + "37. Jaws" + std::string(41, ' ') + "\xB3");
  EXPECT_EQ(row_text(screen, 21), "\xC0" + std::string(78, '\xC4') + "\xD9");
  // The text starts in column 59, so its four blanks put the word in column 63.
  EXPECT_EQ(cells_text(screen, 20, 63, 4), "Done");
  EXPECT_EQ(foreground(rig.console), kItemColour);
  // Drawing highlights nothing; that is left to the menu loop's first pass.
  EXPECT_TRUE(highlighted_items(screen, table).empty());
}

TEST(DrawMenu, OverwritesTheInsideOfTheBoxAndLeavesTheRowsBelow) {
  ConsoleRig rig;
  const LevelNameTable table = default_name_table();
  rig.console.clear_screen();
  // A colour that neither the box nor the items use, so a cell left over from the filling shows up
  // in the colour map.
  rig.console.set_foreground(3);
  // The filling covers the bottom border in row 21 as well, and goes two rows past the box to show
  // where drawing stops.
  for (int row = 2; row <= 23; ++row) {
    rig.console.move_cursor(row, 2);
    rig.console.write_line(std::string(78, 'x'));
  }
  draw_menu(rig.console, table);
  const Screen& screen = rig.console.screen();

  std::string expected_top = kDefaultMenu;
  // Cuts the expected text just after the bottom right corner, because the rows below now hold x
  // and not blanks. The length of the corner and its line break is added since find gives the byte
  // where they begin.
  expected_top.resize(expected_top.find("┘\n") + std::string("┘\n").size());
  const std::string shown = render(screen);
  EXPECT_EQ(shown.substr(0, expected_top.size()), expected_top);
  EXPECT_EQ(colour_map(screen, 1, 21), kDefaultMenuColours);
  for (int row = 22; row <= 23; ++row) {
    EXPECT_EQ(cells_text(screen, row, 2, 78), std::string(78, 'x')) << "row " << row;
    EXPECT_EQ(screen.at(row, 2).colour, 3) << "row " << row;
  }
}

// Labels are neither padded nor cut: the item colour stops with the label's last character.
TEST(DrawMenu, ShowsShortAndLongestLabelsAsTheyAre) {
  ConsoleRig rig;
  LevelNameTable table = default_name_table();
  table.set_name(5, "");
  table.set_name(12, std::string(18, 'W'));
  table.set_name(36, std::string(16, 'W'));
  table.set_name(40, std::string(14, 'W'));
  rig.console.clear_screen();
  draw_menu(rig.console, table);
  const Screen& screen = rig.console.screen();

  // The border, a blank and the prefix fill columns 1-6; the other 24 cells reach column 30, just
  // before the second column.
  EXPECT_EQ(cells_text(screen, 6, 1, 30), "\xB3 05. " + std::string(24, ' '));
  EXPECT_EQ(screen.at(6, 6).colour, kItemColour);  // the prefix's trailing space
  EXPECT_EQ(screen.at(6, 7).colour, kBoxColour);
  // The longest labels end in columns 24, 50 and 76.
  EXPECT_EQ(row_text(screen, 13), "\xB3 12. " + std::string(18, 'W') + std::string(6, ' ') +
                                      "31. Animal Farm" + std::string(13, ' ') +
                                      "50. Expert System" + std::string(4, ' ') + "\xB3");
  // Four prefix characters and 16 of the name fill columns 31-50, and the cell after them stays
  // blank.
  EXPECT_EQ(cells_text(screen, 18, 31, 21), "36. " + std::string(16, 'W') + " ");
  EXPECT_EQ(cells_text(screen, 3, 59, 21), "40. " + std::string(14, 'W') + "   ");
  EXPECT_EQ(screen.at(3, 76).colour, kItemColour);
  EXPECT_EQ(screen.at(3, 77).colour, kBoxColour);
}

}  // namespace
}  // namespace tibrask::test
