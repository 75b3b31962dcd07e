/*
 * Converts between UTF-8 bytes, code points and hex digits, and uses those pieces to make text
 * showable. decode_utf8_character does the strict checking on raw bytes, starting from the length
 * and bits that utf8_start reads out of the lead byte. decode_utf8 applies it at a position in a
 * string and folds cut and malformed input into one empty result. printable_text walks a whole
 * string that way and escapes what fails. Nothing is kept between calls.
 */
#include "platform/text.hpp"

#include <algorithm>
#include <array>

namespace tibrask {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string hex_byte(std::uint8_t byte) { return {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]}; }

std::string hex_unit(std::uint16_t unit) {
  std::string digits;
  // The highest digit comes first and leading zeros stay: 0x00E9 gives "00E9".
  for (int shift = 12; shift >= 0; shift -= 4) digits += kHexDigits[(unit >> shift) & 0x0F];
  return digits;
}

std::optional<std::uint8_t> hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
  if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
  if (digit >= 'A' && digit <= 'F') return static_cast<std::uint8_t>(digit - 'A' + 10);
  return std::nullopt;
}

std::string code_point_name(char32_t ch) {
  std::string digits;
  // The size test pads short values and lets 0 yield "0000"; 0x1F600 runs on to five digits.
  for (auto code = static_cast<std::uint32_t>(ch); code != 0 || digits.size() < 4; code >>= 4) {
    digits.insert(digits.begin(), kHexDigits[code & 0x0F]);
  }
  return "U+" + digits;
}

void append_utf8(std::string& out, char32_t ch) {
  // The value is not checked, so ruling out surrogates and values past 0x10FFFF is left to the
  // caller. U+263A takes the three-byte branch and gives 0xE2 0x98 0xBA.
  const auto code = static_cast<std::uint32_t>(ch);
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::optional<Utf8Start> utf8_start(std::uint8_t lead) {
  if (lead < 0x80) return Utf8Start{1, lead};
  // Led by 0xC1, two bytes could reach only 0x7F, which one byte already holds; 0xF5 would start
  // at 0x140000, past the last code point.
  if (lead >= 0xC2 && lead <= 0xDF) return Utf8Start{2, lead & 0x1Fu};
  if (lead >= 0xE0 && lead <= 0xEF) return Utf8Start{3, lead & 0x0Fu};
  if (lead >= 0xF0 && lead <= 0xF4) return Utf8Start{4, lead & 0x07u};
  return std::nullopt;
}

bool is_valid_utf8(char32_t code, int length) {
  // The smallest code point each length may carry; below it is overlong.
  constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  // The length is an index here, so it must be 1 to 4. The bytes 0xE0 0x80 0xAF would give 0x2F
  // with length 3, which is below 0x800 and refused.
  return code >= kSmallest[static_cast<std::size_t>(length)] && code <= 0x10FFFF &&
         !is_high_surrogate(code) && !is_low_surrogate(code);
}

DecodedCharacter decode_utf8_character(std::span<const std::uint8_t> bytes) {
  using Status = DecodedCharacter::Status;
  const std::uint8_t lead = bytes[0];
  const std::optional<Utf8Start> start = utf8_start(lead);
  if (!start) return {Status::kInvalid, 0, 0};
  if (start->length == 1) return {Status::kComplete, lead, 1};
  const auto length = static_cast<std::size_t>(start->length);
  char32_t ch = start->bits;
  // The range the second byte must lie in.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  // Four leads narrow the second byte: 0xE0 0x9F could reach only 0x7FF (overlong), and 0xED 0xA0
  // would begin the surrogates at 0xD800. With these bounds the finished code point needs no
  // further check.
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  // Bytes at hand are checked even when the sequence is cut, so 0xE2 0x41 is invalid while 0xE2
  // 0x98 alone is incomplete.
  for (std::size_t i = 1; i < bytes.size() && i < length; ++i) {
    const std::uint8_t byte = bytes[i];
    const bool fits = i == 1 ? byte >= low && byte <= high : is_utf8_continuation(byte);
    if (!fits) return {Status::kInvalid, 0, 0};
    ch = add_utf8_continuation(ch, byte);
  }
  if (bytes.size() < length) return {Status::kIncomplete, 0, 0};
  return {Status::kComplete, ch, length};
}

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) {
  // pos must be below text.size(), since the decoder reads the first byte unconditionally.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data()) + pos;
  const DecodedCharacter decoded =
      decode_utf8_character({bytes, std::min<std::size_t>(text.size() - pos, 4)});
  if (decoded.status != DecodedCharacter::Status::kComplete) return std::nullopt;
  pos += decoded.length;
  return decoded.ch;
}

std::string_view first_character(std::string_view text) {
  std::size_t end = 1;
  // The lead's own length is not consulted: 0xC3 0xA9 0xA9 comes back as three bytes.
  if (static_cast<std::uint8_t>(text[0]) >= 0xC0) {
    while (end < text.size() && end < 4 &&
           is_utf8_continuation(static_cast<std::uint8_t>(text[end]))) {
      ++end;
    }
  }
  return text.substr(0, end);
}

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const std::optional<char32_t> ch = decode_utf8(text, pos);
    if (!ch) {
      // A failed decode leaves pos in place, so the step past one byte is what keeps the loop
      // moving. Decoding resumes at the very next byte: 0xE2 0x98 0x41 becomes \xE2\x98A.
      out += "\\x" + hex_byte(static_cast<std::uint8_t>(text[pos++]));
    } else if (*ch < 0x20 || *ch == 0x7F) {
      out += "\\x" + hex_byte(static_cast<std::uint8_t>(*ch));
    } else if (is_c1_control(*ch)) {
      out += code_point_name(*ch);
    } else {
      out += text.substr(start, pos - start);
    }
  }
  return out;
}

}  // namespace tibrask
