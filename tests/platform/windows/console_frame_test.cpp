// What the Windows console backend writes for a frame: the rectangles a
// changed screen is sent in.
#include "platform/windows/console_frame.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tibrask {
namespace {

// ---- Changed rectangles --------------------------------------------------

// A screen with the given cells set to byte in colour.
struct Change {
  int row;  // 1-based
  int column;
  std::uint8_t byte;
  std::uint8_t colour;
};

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
  std::vector<CellRect> expect;
};

const RectCase kRectCases[] = {
    {"nothing_changed", {}, {}},
    {"one_cell", {{5, 10, 'x', 7}}, {{4, 9, 4, 9}}},
    {"last_cell", {{25, 80, 'x', 7}}, {{24, 79, 24, 79}}},
    {"colour_alone_counts", {{1, 1, ' ', 15}}, {{0, 0, 0, 0}}},
    {"near_cells_share_a_rectangle", {{3, 1, 'a', 7}, {3, 9, 'b', 7}}, {{2, 0, 2, 8}}},
    {"far_cells_do_not", {{3, 1, 'a', 7}, {3, 20, 'b', 7}}, {{2, 0, 2, 0}, {2, 19, 2, 19}}},
    {"same_columns_on_neighbouring_rows_join",
     {{3, 4, 'a', 7},
      {3, 5, 'a', 7},
      {4, 4, 'b', 7},
      {4, 5, 'b', 7},
      {5, 4, 'c', 7},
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
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ChangedRectanglesOf, AWholeNewScreenIsOneRectangle) {
  const Screen shown;
  Screen wanted;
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
  const Case cases[] = {
      {"down", 2, 3, 11, 3, 3, 14, {{1, 2, 1, 12}, {2, 2, 2, 15}}},
      {"right", 2, 3, 11, 2, 31, 14, {{1, 2, 1, 12}, {1, 30, 1, 43}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen shown;
    colour_label(shown, c.from_row, c.from_column, c.from_length, 15);
    Screen wanted = shown;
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
      ASSERT_LE(0, r.top);
      ASSERT_LE(r.top, r.bottom);
      ASSERT_LT(r.bottom, kRows);
      ASSERT_LE(0, r.left);
      ASSERT_LE(r.left, r.right);
      ASSERT_LT(r.right, kColumns);
      for (int row = r.top; row <= r.bottom; ++row) {
        for (int column = r.left; column <= r.right; ++column) {
          ++covered[Screen::cell_index(row + 1, column + 1)];  // the rectangles count from 0
        }
      }
    }
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const int times = covered[Screen::cell_index(row, column)];
        EXPECT_LE(times, 1) << "row " << row << ", column " << column;
        if (shown.at(row, column) != wanted.at(row, column)) {
          EXPECT_EQ(times, 1) << "row " << row << ", column " << column;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tibrask
