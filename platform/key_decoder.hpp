// Turns the bytes a terminal sends into console keys: escape sequences read
// by their grammar, terminal strings dropped whole, plain bytes, and typed
// characters (UTF-8, or the locale's own) looked up in code page 437. Pure:
// the caller reads the bytes, says when they arrived and, for a locale of
// its own, how its characters decode.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/key.hpp"
#include "platform/text.hpp"

namespace tibrask {

// How long the rest of an escape sequence may take to follow its previous
// byte. Terminals send a key's sequence in one write, but a remote link can
// split it: 100 ms covers the 30-80 ms gaps of a jittery link, while a user
// who presses Esc alone still sees it act at once (a delay under about a
// tenth of a second reads as no delay), and a typist rarely follows Esc by
// another key that quickly.
inline constexpr std::chrono::milliseconds kEscapeDelay{100};

// How bytes from 0x80 are read.
enum class InputMode : std::uint8_t {
  // A UTF-8 locale: UTF-8 sequences.
  kUtf8,
  // The C and POSIX locales: valid UTF-8 as UTF-8, as name lists are read;
  // any other byte as kBytes reads it.
  kUtf8OrBytes,
  // Each byte a character of its own, its code page 437 byte; the 8-bit CSI
  // (0x9B), SS3 (0x8F) and string introducers begin sequences and strings.
  kBytes,
  // Another locale: characters as KeyDecoderSettings::decode_character
  // decodes them; U+009B, U+008F and the string introducers begin sequences
  // and strings.
  kLocale,
};

// Decodes the bytes at the start of a typed character in the locale.
using CharacterDecoder = DecodedCharacter (*)(std::span<const std::uint8_t> bytes);

// What the decoder is told about the terminal.
struct KeyDecoderSettings {
  InputMode input = InputMode::kUtf8;
  // For InputMode::kLocale; without it that mode reads as kBytes.
  CharacterDecoder decode_character = nullptr;
  // The terminal's erase byte (VERASE), read as Backspace; -1 for none. Only
  // a control byte counts, so an erase byte of '#' stays a character.
  int erase_byte = -1;
  std::chrono::milliseconds escape_delay = kEscapeDelay;
};

// One thing the decoder gives: a key, or a bell for a typed character that
// the console cannot take.
struct KeyEvent {
  Key key;
  bool bell = false;

  // The event of a key.
  static constexpr KeyEvent of(Key key) { return {key, false}; }
  // A bell.
  static constexpr KeyEvent ring() { return {Key(), true}; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  explicit KeyDecoder(KeyDecoderSettings settings = {});

  // Decodes bytes that arrived at now, appending what they give to out. A
  // sequence left pending whose delay ran out before now is settled first.
  void feed(std::span<const std::uint8_t> bytes, Clock::time_point now, std::vector<KeyEvent>& out);
  // Settles a pending sequence whose delay has run out by now: a lone ESC,
  // or ESC ESC (a quick double tap), becomes Esc; anything else left
  // unfinished is dropped.
  void settle(Clock::time_point now, std::vector<KeyEvent>& out);
  // When the pending sequence's delay runs out; nothing when none is pending.
  std::optional<Clock::time_point> deadline() const;
  // Forgets any sequence or character begun.
  void reset();

 private:
  enum class State : std::uint8_t {
    kGround,
    kEscape,
    kCsi,
    kCsiBracket,
    kSs3,
    kMouse,
    kString,
    kStringEscape,
    kCharacter,
  };

  // The bytes of a character under way, taken out of the decoder, and what
  // they decode to.
  struct CollectedCharacter {
    DecodedCharacter decoded;
    std::array<std::uint8_t, 8> bytes;
    std::size_t length;
  };

  void take(std::uint8_t byte, std::vector<KeyEvent>& out);
  void take_ground(std::uint8_t byte, std::vector<KeyEvent>& out);
  void take_escape(std::uint8_t byte, std::vector<KeyEvent>& out);
  void take_csi(std::uint8_t byte, std::vector<KeyEvent>& out);
  void take_ss3(std::uint8_t byte, std::vector<KeyEvent>& out);
  void take_linux_key(std::uint8_t byte, std::vector<KeyEvent>& out);
  void start_sequence(State state);
  void start_string(bool osc);
  void take_string(std::uint8_t byte, std::vector<KeyEvent>& out);
  void take_string_byte(std::uint8_t byte, std::vector<KeyEvent>& out);
  void take_string_character(std::uint8_t byte, std::vector<KeyEvent>& out);
  void take_string_escape(std::uint8_t byte, std::vector<KeyEvent>& out);
  void take_byte_rule(std::uint8_t byte, std::vector<KeyEvent>& out);
  void start_character(std::uint8_t byte, std::vector<KeyEvent>& out);
  void take_character(std::uint8_t byte, std::vector<KeyEvent>& out);
  std::optional<CollectedCharacter> collect_character(std::uint8_t byte);
  void finish_character(char32_t ch, std::vector<KeyEvent>& out);
  void settle_character(std::vector<KeyEvent>& out);
  DecodedCharacter decode(std::span<const std::uint8_t> bytes) const;
  void retake(std::span<const std::uint8_t> bytes, std::vector<KeyEvent>& out);
  void finish(std::optional<KeyEvent> event, std::vector<KeyEvent>& out);

  KeyDecoderSettings settings_;
  State state_ = State::kGround;
  // The key under way followed an ESC (Alt held, or ESC ESC): it is dropped.
  bool alt_ = false;
  Clock::time_point last_byte_{};

  // The CSI sequence under way: its parameter and intermediate bytes, and
  // whether it broke the grammar (then it is dropped at its final byte).
  std::string parameters_;
  std::string intermediates_;
  bool malformed_ = false;

  // Bytes still to come of an X10 mouse report (ESC [ M and three bytes).
  int mouse_left_ = 0;

  // The terminal string under way: an OSC (which BEL also ends) or another.
  // Nothing of it is kept but the bytes of a character begun inside it,
  // which may be the 8-bit ST.
  bool osc_ = false;

  // The bytes of the character under way, typed or inside a string. A
  // character that holds 8 bytes and is still incomplete is broken.
  std::array<std::uint8_t, 8> character_{};
  std::size_t character_length_ = 0;
};

}  // namespace tibrask
