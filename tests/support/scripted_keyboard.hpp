// A console backend for tests: keys come from a script, and every frame
// shown is counted and kept. A gap in the script is a moment with no key
// waiting: a poll there returns no key and uses the gap up, so keys after
// it count as typed later (a discard of type-ahead stops at the gap). When
// the script runs out, a key wait reports a stop request, as a hang-up
// would, and so does every read after it, so the program under test ends
// by itself. A stop typed into the script is Esc on the notice of a window
// too small: it ends the program as a stop does, throwing the renames away.
#pragma once

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/key.hpp"
#include "platform/text_console.hpp"

namespace tibrask::test {

// The ordinary key of a character, for key tables.
constexpr Key key_char(char c) { return Key::character(static_cast<std::uint8_t>(c)); }

// The keys the tests type most.
namespace keys {
inline constexpr Key kUp = Key::extended(scan::kUp);
inline constexpr Key kDown = Key::extended(scan::kDown);
inline constexpr Key kLeft = Key::extended(scan::kLeft);
inline constexpr Key kRight = Key::extended(scan::kRight);
inline constexpr Key kHome = Key::extended(scan::kHome);
inline constexpr Key kEnd = Key::extended(scan::kEnd);
inline constexpr Key kIns = Key::extended(scan::kInsert);
inline constexpr Key kDel = Key::extended(scan::kDelete);
inline constexpr Key kF1 = Key::extended(scan::kF1);
inline constexpr Key kEnter = Key::character(key_byte::kEnter);
inline constexpr Key kEsc = Key::character(key_byte::kEscape);
}  // namespace keys

class ScriptedKeyboard : public ConsoleBackend {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(std::vector<Key> keys);

  // Adds keys to the end of the script.
  void type(Key key);
  void type_text(std::string_view text);  // one character key per byte
  void type_extended(std::uint8_t scan_code) { type(Key::extended(scan_code)); }
  void gap();

  void show(const Screen& screen) override;
  Key read_key(bool wait) override;
  void wait_for_input() override;
  void discard_typeahead() override { ++discards; }
  void bell() override { ++bells; }
  void pause() override { ++pauses; }
  bool left_by_escape() const override { return left_by_escape_; }

  std::size_t keys_left() const { return keys_.size(); }
  // True once a wait found the script empty.
  bool ran_out() const { return ran_out_; }
  // True when the program polled an empty keyboard over and over instead of
  // waiting; it is then told to stop, so the test ends and can fail.
  bool spun() const { return spun_; }

  int bells = 0;
  int pauses = 0;
  int discards = 0;
  // Every frame shown, in order.
  std::vector<Screen> frames;
  // The frame on show when each key was read.
  std::vector<Screen> at_reads;

 private:
  std::deque<std::optional<Key>> keys_;  // nullopt: a gap
  bool ran_out_ = false;
  bool spun_ = false;
  bool left_by_escape_ = false;
  int empty_polls_ = 0;
};

}  // namespace tibrask::test
