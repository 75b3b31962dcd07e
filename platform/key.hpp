// One key press as the console sees it: an ordinary character (a byte), or
// an extended key given by its PC scan code. A key read can also report
// that the program must end, and why: a stop request, the console gone, or
// Esc on the notice of a window that is too small.
#pragma once

#include <cstdint>

namespace tibrask {

// PC scan codes of the extended keys the program knows.
namespace scan {
inline constexpr std::uint8_t kCtrlAt = 3;
inline constexpr std::uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
}  // namespace scan

// Bytes of the ordinary keys the program acts on.
namespace key_byte {
inline constexpr std::uint8_t kBreak = 3;  // Ctrl+C
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
}  // namespace key_byte

// Why the console ends the program. Every key read reports the same end
// from then on.
enum class ConsoleEnd : std::uint8_t {
  kStopRequest,     // a signal or console control event asked the program to end
  kGone,            // the terminal or console went away
  kEscapeOnNotice,  // Esc on the notice of a window too small, over any screen
};

class Key {
 public:
  enum class Kind : std::uint8_t { kNone, kCharacter, kExtended, kEnding };

  // No key: what a poll returns when nothing waits.
  constexpr Key() = default;
  // An ordinary key with this byte.
  static constexpr Key character(std::uint8_t byte) { return Key(Kind::kCharacter, byte); }
  // An extended key with this scan code.
  static constexpr Key extended(std::uint8_t scan_code) { return Key(Kind::kExtended, scan_code); }
  // The program must end now, for this reason.
  static constexpr Key ending(ConsoleEnd why) {
    return Key(Kind::kEnding, static_cast<std::uint8_t>(why));
  }

  constexpr Kind kind() const { return kind_; }
  // The byte of a character, or the scan code of an extended key.
  constexpr std::uint8_t code() const { return code_; }
  constexpr bool empty() const { return kind_ == Kind::kNone; }
  constexpr bool is_ending() const { return kind_ == Kind::kEnding; }
  // Why the program ends; only for an ending key.
  constexpr ConsoleEnd ending() const { return static_cast<ConsoleEnd>(code_); }
  // True for the ordinary key with this byte.
  constexpr bool is(std::uint8_t byte) const { return kind_ == Kind::kCharacter && code_ == byte; }
  // True for the extended key with this scan code.
  constexpr bool is_extended(std::uint8_t scan_code) const {
    return kind_ == Kind::kExtended && code_ == scan_code;
  }

  friend constexpr bool operator==(const Key&, const Key&) = default;

 private:
  constexpr Key(Kind kind, std::uint8_t code) : kind_(kind), code_(code) {}
  Kind kind_ = Kind::kNone;
  std::uint8_t code_ = 0;
};

}  // namespace tibrask
