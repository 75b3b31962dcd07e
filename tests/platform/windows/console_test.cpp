// What the Windows console backend takes from the console's own headers:
// the key codes and control key bits the key mapping knows by number, and
// the colour bits of a cell's attribute.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/console_frame.hpp"
#include "platform/windows/console_key_event.hpp"

namespace tibrask {
namespace {

// ---- Key codes -----------------------------------------------------------

namespace vk = virtual_key;
static_assert(vk::kBack == VK_BACK && vk::kTab == VK_TAB && vk::kReturn == VK_RETURN);
static_assert(vk::kShift == VK_SHIFT && vk::kControl == VK_CONTROL && vk::kMenu == VK_MENU);
static_assert(vk::kEscape == VK_ESCAPE && vk::kSpace == VK_SPACE);
static_assert(vk::kPageUp == VK_PRIOR && vk::kPageDown == VK_NEXT);
static_assert(vk::kEnd == VK_END && vk::kHome == VK_HOME);
static_assert(vk::kLeft == VK_LEFT && vk::kUp == VK_UP && vk::kRight == VK_RIGHT &&
              vk::kDown == VK_DOWN);
static_assert(vk::kInsert == VK_INSERT && vk::kDelete == VK_DELETE);
static_assert(vk::kF1 == VK_F1 && vk::kF1 + 9 == VK_F10 && vk::kF1 + 11 == VK_F12);
static_assert(vk::kOem7 == VK_OEM_7);

namespace ck = control_key;
static_assert(ck::kRightAlt == RIGHT_ALT_PRESSED && ck::kLeftAlt == LEFT_ALT_PRESSED);
static_assert(ck::kRightCtrl == RIGHT_CTRL_PRESSED && ck::kLeftCtrl == LEFT_CTRL_PRESSED);
static_assert(ck::kShift == SHIFT_PRESSED && ck::kEnhanced == ENHANCED_KEY);

// ---- Colours -------------------------------------------------------------

TEST(CellAttribute, ConsoleColoursAreTheConsolesOwnOnBlack) {
  struct Case {
    std::uint8_t colour;
    WORD attribute;
  };
  constexpr WORD kGreyAttribute = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  const Case cases[] = {
      {0, 0},
      {1, FOREGROUND_BLUE},
      {2, FOREGROUND_GREEN},
      {4, FOREGROUND_RED},
      {6, FOREGROUND_RED | FOREGROUND_GREEN},  // brown
      {7, kGreyAttribute},
      {8, FOREGROUND_INTENSITY},  // dark grey
      {12, FOREGROUND_RED | FOREGROUND_INTENSITY},
      {15, kGreyAttribute | FOREGROUND_INTENSITY},
      {23, kGreyAttribute},  // blinking light grey: no blink on the console
      {31, kGreyAttribute | FOREGROUND_INTENSITY},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell_attribute(c.colour), c.attribute) << "colour " << int{c.colour};
  }
}

}  // namespace
}  // namespace tibrask
