// The Windows console's frames: changed rectangles and attributes.
#include "platform/windows/console_frame.hpp"

#include <algorithm>
#include <utility>

namespace tibrask {

namespace {

// Changed cells closer than this on a row share a rectangle: a new
// rectangle costs about as much output as this many unchanged cells.
constexpr int kJoinGap = 8;

// The runs of changed cells on a 0-based row, as first and last column;
// runs closer than kJoinGap unchanged cells are one.
std::vector<std::pair<int, int>> changed_runs(const Screen& shown, const Screen& wanted, int row) {
  std::vector<std::pair<int, int>> runs;
  for (int column = 0; column < kColumns; ++column) {
    if (shown.at(row + 1, column + 1) == wanted.at(row + 1, column + 1)) continue;
    if (!runs.empty() && column - runs.back().second <= kJoinGap) {
      runs.back().second = column;
    } else {
      runs.emplace_back(column, column);
    }
  }
  return runs;
}

}  // namespace

std::vector<CellRect> changed_rectangles(const Screen& shown, const Screen& wanted) {
  std::vector<CellRect> rects;
  std::vector<std::size_t> open;  // the rectangles that end on the row above
  for (int row = 0; row < kRows; ++row) {
    std::vector<std::size_t> next_open;
    for (const std::pair<int, int>& run : changed_runs(shown, wanted, row)) {
      const int left = run.first;
      const int right = run.second;
      const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
        return rects[i].left == left && rects[i].right == right;
      });
      if (above != open.end()) {
        rects[*above].bottom = row;
        next_open.push_back(*above);
      } else {
        next_open.push_back(rects.size());
        rects.push_back(CellRect{row, left, row, right});
      }
    }
    open = std::move(next_open);
  }
  return rects;
}

std::uint16_t cell_attribute(std::uint8_t colour) {
  // The console numbers its colours as the PC did: blue 1, green 2, red 4,
  // bright 8.
  return static_cast<std::uint16_t>(colour & 0x0F);
}

}  // namespace tibrask
