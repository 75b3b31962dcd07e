// What the Windows console backend writes for a frame, in plain numbers:
// the rectangles of the screen that changed and the console attribute of a
// colour. No console is needed to use them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text_console.hpp"

namespace tibrask {

// A rectangle of cells, 0-based, edges included.
struct CellRect {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// The rectangles that cover every cell that differs between shown and
// wanted, few and small: on each row the changed runs (joined across short
// gaps), and runs of the same columns on neighbouring rows joined into one.
std::vector<CellRect> changed_rectangles(const Screen& shown, const Screen& wanted);

// The whole 80 x 25 screen as one rectangle.
inline constexpr CellRect kWholeScreen{0, 0, kRows - 1, kColumns - 1};

// The console attribute of a cell colour: the 16 colours are the console's
// own, on black; the blinking ones (16 to 31) show as their steady colour.
std::uint16_t cell_attribute(std::uint8_t colour);

}  // namespace tibrask
