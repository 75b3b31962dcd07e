// Windows console key events to keys: extended keys by their scan code,
// keys that act by their byte, typed characters through code page 437, and
// the events that are no key.
#include "platform/windows/console_key_event.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tibrask {
namespace {

namespace vk = virtual_key;
namespace ck = control_key;

struct KeyCase {
  const char* name;
  ConsoleKeyEvent event;
  EventKeys expect;
};

// A key press with a virtual key, character and modifier state.
constexpr ConsoleKeyEvent press(std::uint16_t code, char16_t ch, std::uint32_t state = 0,
                                std::uint16_t repeat = 1) {
  return ConsoleKeyEvent{true, repeat, code, ch, state};
}

constexpr EventKeys keys(Key key, int count = 1) { return EventKeys{key, count, false}; }
constexpr EventKeys kNothing{};
constexpr EventKeys kBell{Key(), 0, true};

const KeyCase kKeyCases[] = {
    // Extended keys: 0 and the PC scan code, whatever the modifiers.
    {"down", press(vk::kDown, 0), keys(Key::extended(scan::kDown))},
    {"ctrl_down_is_down", press(vk::kDown, 0, ck::kLeftCtrl), keys(Key::extended(scan::kDown))},
    {"alt_left_is_left", press(vk::kLeft, 0, ck::kLeftAlt), keys(Key::extended(scan::kLeft))},
    {"numpad_home_without_numlock", press(vk::kHome, 0), keys(Key::extended(scan::kHome))},
    {"grey_end", press(vk::kEnd, 0, ck::kEnhanced), keys(Key::extended(scan::kEnd))},
    {"page_down", press(vk::kPageDown, 0), keys(Key::extended(scan::kPageDown))},
    {"insert", press(vk::kInsert, 0), keys(Key::extended(scan::kInsert))},
    {"delete", press(vk::kDelete, 0), keys(Key::extended(scan::kDelete))},
    {"f1", press(vk::kF1, 0), keys(Key::extended(scan::kF1))},
    {"f10", press(vk::kF1 + 9, 0), keys(Key::extended(68))},
    // The console's own scan codes of F11 and F12 are 87 and 88.
    {"f11", press(vk::kF1 + 10, 0), keys(Key::extended(133))},
    {"f12", press(vk::kF1 + 11, 0), keys(Key::extended(134))},
    // Keys that act by their byte, whatever character comes with them.
    {"esc_as_wine_sends_it", press(vk::kEscape, 0), keys(Key::character(27))},
    {"esc_as_windows_sends_it", press(vk::kEscape, 27), keys(Key::character(27))},
    {"enter", press(vk::kReturn, 13), keys(Key::character(13))},
    {"keypad_enter", press(vk::kReturn, 13, ck::kEnhanced), keys(Key::character(13))},
    {"ctrl_j_is_enter", press('J', 10, ck::kLeftCtrl), keys(Key::character(13))},
    {"backspace", press(vk::kBack, 8), keys(Key::character(8))},
    {"ctrl_backspace", press(vk::kBack, 127, ck::kLeftCtrl), keys(Key::character(8))},
    {"tab", press(vk::kTab, 9), keys(Key::character(9))},
    {"ctrl_c_with_processed_input_off", press('C', 3, ck::kLeftCtrl), keys(Key::character(3))},
    {"ctrl_a", press('A', 1, ck::kRightCtrl), keys(Key::character(1))},
    // Typed characters through code page 437.
    {"letter", press('A', u'a'), keys(Key::character('a'))},
    {"space", press(vk::kSpace, u' '), keys(Key::character(' '))},
    {"e_acute", press(0, u'\u00E9'), keys(Key::character(0x82))},
    {"pound", press(0, u'\u00A3', ck::kShift), keys(Key::character(0x9C))},
    {"box_corner", press(0, u'\u2554'), keys(Key::character(0xC9))},
    {"no_break_space", press(0, u'\u00A0'), keys(Key::character(0xFF))},
    {"altgr_at_sign", press('Q', u'@', ck::kRightAlt | ck::kLeftCtrl), keys(Key::character('@'))},
    {"repeat_count", press('A', u'a', 0, 3), keys(Key::character('a'), 3)},
    {"repeat_count_zero_is_one", press('A', u'a', 0, 0), keys(Key::character('a'), 1)},
    {"repeated_arrow", press(vk::kUp, 0, 0, 4), keys(Key::extended(scan::kUp), 4)},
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
    {"shift_alone", press(vk::kShift, 0, ck::kShift), kNothing},
    {"ctrl_alone", press(vk::kControl, 0, ck::kLeftCtrl), kNothing},
    {"alt_alone", press(vk::kMenu, 0, ck::kLeftAlt), kNothing},
    {"dead_key", press(vk::kOem7, 0), kNothing},
    {"sequence_wine_does_not_know", press(0, 0), kNothing},
    {"alt_letter", press('X', u'x', ck::kLeftAlt), kNothing},
    {"alt_enter", press(vk::kReturn, 13, ck::kLeftAlt), kNothing},
    // Alt+numpad entry gives its character as Alt is released.
    {"alt_numpad_entry", ConsoleKeyEvent{false, 1, vk::kMenu, u'\u00E9', 0},
     keys(Key::character(0x82))},
};

// A case prints as its name.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeysForEvent : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeysForEvent, GivesTheConsoleKey) {
  const KeyCase& c = GetParam();
  const EventKeys got = keys_for_event(c.event);
  EXPECT_EQ(got.key, c.expect.key);
  EXPECT_EQ(got.count, c.expect.count);
  EXPECT_EQ(got.bell, c.expect.bell);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeysForEvent, ::testing::ValuesIn(kKeyCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tibrask
