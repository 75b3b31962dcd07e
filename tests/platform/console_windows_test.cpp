// The pure decisions of the Windows console: console key events to keys,
// the rectangles a changed screen is sent in, colours to attributes and the
// notice of a window that is too small.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/console_windows.hpp"

namespace tibrask {
namespace {

// ---- Keys ----------------------------------------------------------------

struct KeyCase {
  // Becomes the test's name through the generator given to INSTANTIATE_TEST_SUITE_P, so it may
  // hold only letters, digits and underscores, and no two cases of one table may share it.
  const char* name;
  ConsoleKeyEvent event;
  EventKeys expect;
};

// A key press with a virtual key, character and modifier state.
constexpr ConsoleKeyEvent press(std::uint16_t virtual_key, char16_t ch, DWORD state = 0,
                                std::uint16_t repeat = 1) {
  return ConsoleKeyEvent{true, repeat, virtual_key, ch, state};
}

constexpr EventKeys keys(Key key, int count = 1) { return EventKeys{key, count, false}; }
constexpr EventKeys kNothing{};
// The bell comes with no key and a count of 0, so a case that expects it also fails when a key
// slips through next to the ring.
constexpr EventKeys kBell{Key(), 0, true};

// Each row runs as a test of its own, and often one field decides. VK_RETURN with character 13 is
// Enter, but gives nothing once LEFT_ALT_PRESSED is set, while the same bit leaves VK_LEFT an
// arrow. AltGr arrives as RIGHT_ALT_PRESSED together with LEFT_CTRL_PRESSED, so '@' with both bits
// is typed and not dropped as an Alt key.
const KeyCase kKeyCases[] = {
    // Extended keys: 0 and the PC scan code, whatever the modifiers.
    {"down", press(VK_DOWN, 0), keys(Key::extended(scan::kDown))},
    {"ctrl_down_is_down", press(VK_DOWN, 0, LEFT_CTRL_PRESSED), keys(Key::extended(scan::kDown))},
    {"alt_left_is_left", press(VK_LEFT, 0, LEFT_ALT_PRESSED), keys(Key::extended(scan::kLeft))},
    {"numpad_home_without_numlock", press(VK_HOME, 0), keys(Key::extended(scan::kHome))},
    {"grey_end", press(VK_END, 0, ENHANCED_KEY), keys(Key::extended(scan::kEnd))},
    {"page_down", press(VK_NEXT, 0), keys(Key::extended(scan::kPageDown))},
    {"insert", press(VK_INSERT, 0), keys(Key::extended(scan::kInsert))},
    {"delete", press(VK_DELETE, 0), keys(Key::extended(scan::kDelete))},
    {"f1", press(VK_F1, 0), keys(Key::extended(scan::kF1))},
    {"f10", press(VK_F10, 0), keys(Key::extended(68))},
    // The console's own scan codes of F11 and F12 are 87 and 88.
    {"f11", press(VK_F11, 0), keys(Key::extended(133))},
    {"f12", press(VK_F12, 0), keys(Key::extended(134))},
    // Keys that act by their byte, whatever character comes with them.
    {"esc_as_wine_sends_it", press(VK_ESCAPE, 0), keys(Key::character(27))},
    {"esc_as_windows_sends_it", press(VK_ESCAPE, 27), keys(Key::character(27))},
    {"enter", press(VK_RETURN, 13), keys(Key::character(13))},
    {"keypad_enter", press(VK_RETURN, 13, ENHANCED_KEY), keys(Key::character(13))},
    {"ctrl_j_is_enter", press('J', 10, LEFT_CTRL_PRESSED), keys(Key::character(13))},
    {"backspace", press(VK_BACK, 8), keys(Key::character(8))},
    {"ctrl_backspace", press(VK_BACK, 127, LEFT_CTRL_PRESSED), keys(Key::character(8))},
    {"tab", press(VK_TAB, 9), keys(Key::character(9))},
    {"ctrl_c_with_processed_input_off", press('C', 3, LEFT_CTRL_PRESSED), keys(Key::character(3))},
    {"ctrl_a", press('A', 1, RIGHT_CTRL_PRESSED), keys(Key::character(1))},
    // Typed characters through code page 437.
    {"letter", press('A', u'a'), keys(Key::character('a'))},
    {"space", press(VK_SPACE, u' '), keys(Key::character(' '))},
    {"e_acute", press(0, u'\u00E9'), keys(Key::character(0x82))},
    {"pound", press(0, u'\u00A3', SHIFT_PRESSED), keys(Key::character(0x9C))},
    {"box_corner", press(0, u'\u2554'), keys(Key::character(0xC9))},
    {"no_break_space", press(0, u'\u00A0'), keys(Key::character(0xFF))},
    {"altgr_at_sign", press('Q', u'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
     keys(Key::character('@'))},
    {"repeat_count", press('A', u'a', 0, 3), keys(Key::character('a'), 3)},
    {"repeat_count_zero_is_one", press('A', u'a', 0, 0), keys(Key::character('a'), 1)},
    {"repeated_arrow", press(VK_UP, 0, 0, 4), keys(Key::extended(scan::kUp), 4)},
    // A typed character never becomes a control key.
    {"heart_is_not_ctrl_c", press(0, u'\u2665'), kBell},
    {"left_arrow_glyph_is_not_esc", press(0, u'\u2190'), kBell},
    {"note_is_not_enter", press(0, u'\u266A'), kBell},
    {"inverse_bullet_is_not_backspace", press(0, u'\u25D8'), kBell},
    {"house_is_not_delete", press(0, u'\u2302'), kBell},
    {"euro_is_not_in_the_code_page", press(0, u'\u20AC'), kBell},
    {"first_half_of_an_emoji", press(0, u'\xD83D'), kBell},
    {"second_half_of_an_emoji", press(0, u'\xDE00'), kNothing},
    // Events that are no key.
    {"key_release", ConsoleKeyEvent{false, 1, 'A', u'a', 0}, kNothing},
    {"shift_alone", press(VK_SHIFT, 0, SHIFT_PRESSED), kNothing},
    {"ctrl_alone", press(VK_CONTROL, 0, LEFT_CTRL_PRESSED), kNothing},
    {"alt_alone", press(VK_MENU, 0, LEFT_ALT_PRESSED), kNothing},
    {"dead_key", press(VK_OEM_7, 0), kNothing},
    {"sequence_wine_does_not_know", press(0, 0), kNothing},
    {"alt_letter", press('X', u'x', LEFT_ALT_PRESSED), kNothing},
    {"alt_enter", press(VK_RETURN, 13, LEFT_ALT_PRESSED), kNothing},
    // Alt+numpad entry gives its character as Alt is released.
    {"alt_numpad_entry", ConsoleKeyEvent{false, 1, VK_MENU, u'\u00E9', 0},
     keys(Key::character(0x82))},
};

// A case prints as its name.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeysForEvent : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeysForEvent, GivesTheConsoleKey) {
  const KeyCase& c = GetParam();
  // Each case hands over a single event, so the halves of a surrogate pair are judged apart:
  // \xD83D rings and \xDE00 gives nothing, which makes one bell for one emoji.
  const EventKeys got = keys_for_event(c.event);
  EXPECT_EQ(got.key, c.expect.key);
  EXPECT_EQ(got.count, c.expect.count);
  EXPECT_EQ(got.bell, c.expect.bell);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeysForEvent, ::testing::ValuesIn(kKeyCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Changed rectangles --------------------------------------------------

// A screen with the given cells set to byte in colour.
struct Change {
  int row;  // 1-based
  int column;
  std::uint8_t byte;
  std::uint8_t colour;
};

// Works on a copy, so base can still serve as the screen shown before. A later change to the same
// cell replaces an earlier one.
Screen changed(const Screen& base, const std::vector<Change>& changes) {
  Screen screen = base;
  for (const Change& c : changes) screen.at(c.row, c.column) = Cell{c.byte, c.colour};
  return screen;
}

// Sets a label of length cells at row, column to colour, like a highlight.
void colour_label(Screen& screen, int row, int column, int length, std::uint8_t colour) {
  for (int i = 0; i < length; ++i) screen.at(row, column + i).colour = colour;
}

struct RectCase {
  const char* name;
  std::vector<Change> changes;
  // Compared as a whole vector, so the order counts too: the cases list rectangles from top to
  // bottom, and from left to right within a row.
  std::vector<CellRect> expect;
};

// Changes count from 1; rectangles count from 0, as top, left, bottom, right, with the last row
// and column included. Row 5, column 10 thus gives {4, 9, 4, 9}. Columns 1 and 9 of a row share
// {2, 0, 2, 8} although the seven cells between them are unchanged; columns 1 and 20, with 18
// between, stay apart. Rows join only when they are neighbours with the same columns: rows 3 to 5,
// columns 4 and 5, become {2, 3, 4, 4}.
const RectCase kRectCases[] = {
    {"nothing_changed", {}, {}},
    {"one_cell", {{5, 10, 'x', 7}}, {{4, 9, 4, 9}}},
    {"last_cell", {{25, 80, 'x', 7}}, {{24, 79, 24, 79}}},
    {"colour_alone_counts", {{1, 1, ' ', 15}}, {{0, 0, 0, 0}}},
    {"near_cells_share_a_rectangle", {{3, 1, 'a', 7}, {3, 9, 'b', 7}}, {{2, 0, 2, 8}}},
    {"far_cells_do_not", {{3, 1, 'a', 7}, {3, 20, 'b', 7}}, {{2, 0, 2, 0}, {2, 19, 2, 19}}},
    {"same_columns_on_neighbouring_rows_join",
     {{3, 4, 'a', 7}, {3, 5, 'a', 7}, {4, 4, 'b', 7}, {4, 5, 'b', 7}, {5, 4, 'c', 7},
      {5, 5, 'c', 7}},
     {{2, 3, 4, 4}}},
    {"other_columns_on_the_next_row_do_not",
     {{3, 4, 'a', 7}, {4, 5, 'b', 7}},
     {{2, 3, 2, 3}, {3, 4, 3, 4}}},
    {"a_gap_row_splits", {{3, 4, 'a', 7}, {5, 4, 'b', 7}}, {{2, 3, 2, 3}, {4, 3, 4, 3}}},
};

void PrintTo(const RectCase& c, std::ostream* out) { *out << c.name; }

class ChangedRectangles : public ::testing::TestWithParam<RectCase> {};

TEST_P(ChangedRectangles, CoverTheChangedCells) {
  const RectCase& c = GetParam();
  const Screen shown;
  EXPECT_EQ(changed_rectangles(shown, changed(shown, c.changes)), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedRectangles, ::testing::ValuesIn(kRectCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ChangedRectanglesOf, AWholeNewScreenIsOneRectangle) {
  const Screen shown;
  Screen wanted;
  // With every cell changed, all rows span the same columns, so they join into a single rectangle.
  for (Cell& cell : wanted.cells) cell = Cell{0xC4, 8};
  EXPECT_EQ(changed_rectangles(shown, wanted), std::vector<CellRect>{kWholeScreen});
}

// An arrow key moves the highlight from one label to another: two small
// rectangles, not the box between them. Labels start in columns 3, 31, 59.
TEST(ChangedRectanglesOf, AMovedHighlightIsTwoLabels) {
  struct Case {
    const char* name;
    int from_row, from_column, from_length;
    int to_row, to_column, to_length;
    std::vector<CellRect> expect;
  };
  // The label at row 2, column 3, 11 cells long, covers columns 2 to 12 of row 1 counted from 0,
  // hence {1, 2, 1, 12}. Moving down, the new label ends at column 15 and not 12, so the two
  // neighbouring rows do not join. Moving right, the 17 unchanged cells from 13 to 29 keep the
  // labels apart.
  const Case cases[] = {
      {"down", 2, 3, 11, 3, 3, 14, {{1, 2, 1, 12}, {2, 2, 2, 15}}},
      {"right", 2, 3, 11, 2, 31, 14, {{1, 2, 1, 12}, {1, 30, 1, 43}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen shown;
    colour_label(shown, c.from_row, c.from_column, c.from_length, 15);
    Screen wanted = shown;
    // The copy was taken with the highlight already on, so wanted has to put the old label back to
    // 7 as well as light the new one; both labels then count as changed.
    colour_label(wanted, c.from_row, c.from_column, c.from_length, 7);
    colour_label(wanted, c.to_row, c.to_column, c.to_length, 15);
    EXPECT_EQ(changed_rectangles(shown, wanted), c.expect);
  }
}

// Random changes: every changed cell lies in a rectangle, every rectangle
// is on the screen, and no cell is sent twice.
TEST(ChangedRectanglesOf, CoverEveryChangeOnceForRandomScreens) {
  std::mt19937 random(9);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Screen shown;
    Screen wanted;
    const int changes = static_cast<int>(random() % 200);
    for (int i = 0; i < changes; ++i) {
      const int row = 1 + static_cast<int>(random() % kRows);
      const int column = 1 + static_cast<int>(random() % kColumns);
      wanted.at(row, column) = Cell{static_cast<std::uint8_t>(random()), 15};
    }
    std::vector<int> covered(kRows * kColumns, 0);
    for (const CellRect& r : changed_rectangles(shown, wanted)) {
      // These checks are ASSERTs because the loops below use the rectangle to index covered: one
      // that left the screen would write outside the vector or be counted for a wrong cell.
      ASSERT_LE(0, r.top);
      ASSERT_LE(r.top, r.bottom);
      ASSERT_LT(r.bottom, kRows);
      ASSERT_LE(0, r.left);
      ASSERT_LE(r.left, r.right);
      ASSERT_LT(r.right, kColumns);
      for (int row = r.top; row <= r.bottom; ++row) {
        for (int column = r.left; column <= r.right; ++column) ++covered[row * kColumns + column];
      }
    }
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const int times = covered[(row - 1) * kColumns + (column - 1)];
        // An unchanged cell may be covered once, since near changes share a rectangle with the
        // cells between them. A changed cell must be covered exactly once.
        EXPECT_LE(times, 1) << "row " << row << ", column " << column;
        if (shown.at(row, column) != wanted.at(row, column)) {
          EXPECT_EQ(times, 1) << "row " << row << ", column " << column;
        }
      }
    }
  }
}

// ---- Colours -------------------------------------------------------------

TEST(CellAttribute, ConsoleColoursAreTheConsolesOwnOnBlack) {
  struct Case {
    std::uint8_t colour;
    WORD attribute;
  };
  constexpr WORD kGrey = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  // The low four bits of a colour match the console's foreground bits: 12 is 8 + 4, intensity and
  // red. Bit 16 is dropped, so 23, which is 16 + 7, gives the same attribute as 7, and 31 the same
  // as 15. No background bit is ever expected, which keeps the background black.
  const Case cases[] = {
      {0, 0},
      {1, FOREGROUND_BLUE},
      {2, FOREGROUND_GREEN},
      {4, FOREGROUND_RED},
      {6, FOREGROUND_RED | FOREGROUND_GREEN},  // brown
      {7, kGrey},
      {8, FOREGROUND_INTENSITY},  // dark grey
      {12, FOREGROUND_RED | FOREGROUND_INTENSITY},
      {15, kGrey | FOREGROUND_INTENSITY},
      {23, kGrey},  // blinking light grey: no blink on the console
      {31, kGrey | FOREGROUND_INTENSITY},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell_attribute(c.colour), c.attribute) << "colour " << int{c.colour};
  }
}

// ---- Window size ---------------------------------------------------------

TEST(WindowSize, SmallerThanTheScreenInEitherDirectionIsTooSmall) {
  struct Case {
    int columns, rows;
    bool too_small;
  };
  // 80 by 25 just fits. 79 by 25 and 80 by 24 each miss by one in one direction only, so each
  // limit is tested without the other.
  const Case cases[] = {
      {80, 25, false}, {200, 60, false}, {79, 25, true}, {80, 24, true}, {40, 10, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_too_small(c.columns, c.rows), c.too_small) << c.columns << " x " << c.rows;
  }
}

// The rows of a notice grid, with trailing spaces removed.
std::vector<std::u16string> notice_rows(int columns, int rows) {
  const std::u16string cells = notice_cells(columns, rows);
  std::vector<std::u16string> out;
  for (int row = 0; row < rows; ++row) {
    // The grid is one string with its rows laid end to end, so a row starts at row * columns.
    // substr throws if that start lies past the end of the string.
    std::u16string line = cells.substr(static_cast<std::size_t>(row * columns),
                                       static_cast<std::size_t>(columns));
    // On a row of blanks find_last_not_of gives npos, which wraps to 0 when 1 is added, so the
    // whole row is erased and compares equal to an empty string.
    line.erase(line.find_last_not_of(u' ') + 1);
    out.push_back(line);
  }
  return out;
}

TEST(Notice, StandsAtTheTopLeftWrappedToTheWindow) {
  const std::vector<std::u16string> wide = notice_rows(60, 20);
  ASSERT_EQ(wide.size(), 20u);
  EXPECT_EQ(wide[0], u"Tibrask: enlarge the terminal to 80 \u00D7 25 (it is 60 \u00D7 20)");
  for (std::size_t row = 1; row < wide.size(); ++row) EXPECT_EQ(wide[row], u"") << row;

  const std::vector<std::u16string> narrow = notice_rows(30, 10);
  ASSERT_EQ(narrow.size(), 10u);
  // The notice breaks between words: this row has 29 characters, and " to" would make it 32 in a
  // window 30 wide. At 60 columns the whole text, 56 characters, stays on one row.
  EXPECT_EQ(narrow[0], u"Tibrask: enlarge the terminal");
  EXPECT_EQ(narrow[1], u"to 80 \u00D7 25 (it is 30 \u00D7 10)");
  EXPECT_EQ(narrow[2], u"");
}

TEST(Notice, ATinyWindowShowsWhatFits) {
  const std::u16string cells = notice_cells(8, 2);
  ASSERT_EQ(cells.size(), 16u);
  // "Tibrask:" fills the first row exactly, so the space after it is not carried over; "enlarge"
  // and one blank fill the second. The rest of the text is cut off, and the grid stays at 8 * 2
  // cells. A window of no size gives an empty string.
  EXPECT_EQ(cells, u"Tibrask:enlarge ");
  EXPECT_EQ(notice_cells(0, 0), u"");
}

}  // namespace
}  // namespace tibrask
