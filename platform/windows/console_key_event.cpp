// Console key events to keys: extended keys by their PC scan code, control
// codes as the terminal sends them, typed characters through code page 437.
#include "platform/windows/console_key_event.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/cp437.hpp"
#include "platform/text.hpp"

namespace tibrask {

namespace {

struct VirtualKeyEntry {
  std::uint16_t virtual_key;
  Key key;
};

// Keys known by their virtual key: the extended keys by their PC scan code,
// and the keys that act by their byte whatever character comes with them
// (wine gives Esc the character 0, Windows Ctrl+Backspace 127).
constexpr auto kVirtualKeys = std::to_array<VirtualKeyEntry>({
    {virtual_key::kUp, Key::extended(scan::kUp)},
    {virtual_key::kDown, Key::extended(scan::kDown)},
    {virtual_key::kLeft, Key::extended(scan::kLeft)},
    {virtual_key::kRight, Key::extended(scan::kRight)},
    {virtual_key::kHome, Key::extended(scan::kHome)},
    {virtual_key::kEnd, Key::extended(scan::kEnd)},
    {virtual_key::kPageUp, Key::extended(scan::kPageUp)},
    {virtual_key::kPageDown, Key::extended(scan::kPageDown)},
    {virtual_key::kInsert, Key::extended(scan::kInsert)},
    {virtual_key::kDelete, Key::extended(scan::kDelete)},
    {virtual_key::kF1, Key::extended(scan::kF1)},
    {virtual_key::kF1 + 1, Key::extended(scan::kF1 + 1)},
    {virtual_key::kF1 + 2, Key::extended(scan::kF1 + 2)},
    {virtual_key::kF1 + 3, Key::extended(scan::kF1 + 3)},
    {virtual_key::kF1 + 4, Key::extended(scan::kF1 + 4)},
    {virtual_key::kF1 + 5, Key::extended(scan::kF1 + 5)},
    {virtual_key::kF1 + 6, Key::extended(scan::kF1 + 6)},
    {virtual_key::kF1 + 7, Key::extended(scan::kF1 + 7)},
    {virtual_key::kF1 + 8, Key::extended(scan::kF1 + 8)},
    {virtual_key::kF1 + 9, Key::extended(scan::kF1 + 9)},
    {virtual_key::kF1 + 10, Key::extended(scan::kF11)},
    {virtual_key::kF1 + 11, Key::extended(scan::kF12)},
    {virtual_key::kReturn, Key::character(key_byte::kEnter)},
    {virtual_key::kBack, Key::character(key_byte::kBackspace)},
    {virtual_key::kTab, Key::character(key_byte::kTab)},
    {virtual_key::kEscape, Key::character(key_byte::kEscape)},
});

constexpr std::uint32_t kAltKeys = control_key::kLeftAlt | control_key::kRightAlt;
constexpr std::uint32_t kCtrlKeys = control_key::kLeftCtrl | control_key::kRightCtrl;

// The table's key for a virtual key, none when it has no entry.
Key key_of_virtual_key(std::uint16_t code) {
  for (const VirtualKeyEntry& entry : kVirtualKeys) {
    if (entry.virtual_key == code) return entry.key;
  }
  return Key();
}

// True when Alt is held without Ctrl; Ctrl+Alt is AltGr.
bool alt_only(std::uint32_t control_keys) {
  return (control_keys & kAltKeys) != 0 && (control_keys & kCtrlKeys) == 0;
}

// The key of a typed character (not a control code): its code page 437 byte,
// or a bell when it has none or only one below 32 or 127, which a typed
// character must never become.
EventKeys typed_character(char16_t ch, int count) {
  // The second half of a character beyond the BMP; its first half rang.
  if (is_low_surrogate(ch)) return {};
  const std::optional<std::uint8_t> byte = typed_character_byte(ch);
  if (!byte) return {Key(), 0, true};
  return {Key::character(*byte), count, false};
}

}  // namespace

EventKeys keys_for_event(const ConsoleKeyEvent& event) {
  const int count = std::max<int>(event.repeat_count, 1);
  if (!event.key_down) {
    // Alt+numpad entry delivers its character as Alt is released.
    if (event.virtual_key == virtual_key::kMenu && event.character != 0) {
      return typed_character(event.character, 1);
    }
    return {};
  }
  if (const Key key = key_of_virtual_key(event.virtual_key); !key.empty()) {
    // Modified extended keys act as the plain ones; Alt with a byte key is
    // an Alt key, which the program ignores.
    if (key.kind() == Key::Kind::kCharacter && alt_only(event.control_keys)) return {};
    return {key, count, false};
  }
  const char16_t ch = event.character;
  // Shift, Ctrl and Alt themselves, dead keys and sequences wine does not
  // know come with no character.
  if (ch == 0 || alt_only(event.control_keys)) return {};
  if (ch == u'\n') return {Key::character(key_byte::kEnter), count, false};
  // A control code is a Ctrl key (Ctrl+C is 3), as the terminal sends it.
  if (ch < 0x20) return {Key::character(static_cast<std::uint8_t>(ch)), count, false};
  return typed_character(ch, count);
}

}  // namespace tibrask
