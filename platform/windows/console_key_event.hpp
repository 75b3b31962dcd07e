// How a key event of the Windows console becomes keys: the fields of the
// event as plain numbers, so the mapping is built and tested on any system.
#pragma once

#include <cstdint>

#include "platform/key.hpp"

namespace tibrask {

// The console's virtual key codes that the mapping knows.
namespace virtual_key {
inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kMenu = 0x12;  // Alt
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kSpace = 0x20;
inline constexpr std::uint16_t kPageUp = 0x21;
inline constexpr std::uint16_t kPageDown = 0x22;
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kF1 = 0x70;    // F1 to F12 are 0x70 to 0x7B
inline constexpr std::uint16_t kOem7 = 0xDE;  // the quote key, a dead key on many layouts
}  // namespace virtual_key

// The bits of the console's control key state that the mapping reads.
namespace control_key {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kEnhanced = 0x0100;  // a grey key beside the main block
}  // namespace control_key

// The fields of a console KEY_EVENT_RECORD that decide the key.
struct ConsoleKeyEvent {
  bool key_down = true;
  std::uint16_t repeat_count = 1;
  std::uint16_t virtual_key = 0;
  char16_t character = 0;
  std::uint32_t control_keys = 0;  // the dwControlKeyState bits
};

// What one key event gives: count times key (none for an event that is no
// key), or a bell for a character that has no byte.
struct EventKeys {
  Key key;
  int count = 0;
  bool bell = false;
  friend bool operator==(const EventKeys&, const EventKeys&) = default;
};

// The keys of a console key event.
EventKeys keys_for_event(const ConsoleKeyEvent& event);

}  // namespace tibrask
