// Text as the program reads and writes it: UTF-8 decoded and encoded, UTF-16
// surrogates, hex digits, and text from outside made safe to show. Pure: no
// stream or file is touched here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tibrask {

// The two hex digits of a byte, upper case: "1B".
std::string hex_byte(std::uint8_t byte);
// A 16-bit unit in four hex digits, upper case: "D83D".
std::string hex_unit(std::uint16_t unit);
// The value of a hex digit of either case, or none.
std::optional<std::uint8_t> hex_value(char digit);
// A code point's name with at least four hex digits: "U+263A".
std::string code_point_name(char32_t ch);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t ch);

// How a UTF-8 sequence begins: its length in bytes and the code point bits
// its lead byte carries.
struct Utf8Start {
  int length;
  char32_t bits;
};
// The sequence that lead begins; none for a continuation byte and for the
// bytes that begin no sequence (0xC0, 0xC1, 0xF5-0xFF).
std::optional<Utf8Start> utf8_start(std::uint8_t lead);
// True for a byte that continues a UTF-8 sequence (10xxxxxx).
constexpr bool is_utf8_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }
// The code point so far with a continuation byte's six bits added.
constexpr char32_t add_utf8_continuation(char32_t code, std::uint8_t byte) {
  return (code << 6) | (byte & 0x3Fu);
}
// True when a whole sequence of length bytes that gave code is valid UTF-8:
// not overlong, not a surrogate, not past U+10FFFF.
bool is_valid_utf8(char32_t code, int length);
// What the bytes at the start of a character make of it, in UTF-8 or in a
// locale's own character set: a whole character, the start of one, or bytes
// that begin none.
struct DecodedCharacter {
  enum class Status : std::uint8_t { kComplete, kIncomplete, kInvalid };
  Status status = Status::kInvalid;
  char32_t ch = 0;
  // The bytes the character took, when complete.
  std::size_t length = 0;
};
// The UTF-8 character at the start of bytes (not empty): complete, still
// incomplete, or invalid as soon as a byte shows it (an overlong form, a
// surrogate or a code point past Unicode is invalid at its second byte).
DecodedCharacter decode_utf8_character(std::span<const std::uint8_t> bytes);
// The code point starting at pos, advancing pos past it; none, with pos
// left where it was, for a malformed, cut, overlong or surrogate sequence.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);
// The first character of text (not empty): its lead byte with the
// continuation bytes that follow it, up to four bytes in all, whether or not
// they make valid UTF-8; a byte below 0xC0 stands alone.
std::string_view first_character(std::string_view text);

// True for the first and the second half of a UTF-16 surrogate pair.
constexpr bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
// The code point of a surrogate pair.
constexpr char32_t from_surrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// True for the C1 controls, U+0080 to U+009F.
constexpr bool is_c1_control(char32_t ch) { return ch >= 0x80 && ch <= 0x9F; }

// Text from outside the program (a list line, a path, an argument) as a
// message may quote it: C0 controls and DEL as \xNN, C1 controls as U+NNNN
// and each byte that is not part of valid UTF-8 as \xNN, so that a terminal
// shows them instead of acting on them. Everything else is kept as it is.
std::string printable_text(std::string_view text);

}  // namespace tibrask
