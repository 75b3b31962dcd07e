// Whether a text the program writes for a person is safe to show on a
// terminal: well-formed UTF-8 without any character a terminal acts on
// other than the line end. Decoded here on its own, not with the program's
// decoder, so that a fault there cannot hide itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tibrask::test {

// The first thing in text a terminal would act on or could not show (a C0
// control other than LF, DEL, a C1 control, a byte outside well-formed
// UTF-8), described with its offset; "" when there is none.
inline std::string first_unprintable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::string at = " at offset " + std::to_string(i);
    if (lead < 0x80) {
      if ((lead < 0x20 && lead != '\n') || lead == 0x7F) {
        return "control byte " + std::to_string(lead) + at;
      }
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return "byte " + std::to_string(lead) + " outside UTF-8" + at;
    }
    if (i + length > text.size()) return "cut UTF-8 sequence" + at;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return "malformed UTF-8 sequence" + at;
      code = code << 6 | (next & 0x3Fu);
    }
    const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return "overlong or invalid UTF-8 sequence" + at;
    }
    if (code <= 0x9F) return "C1 control, code point " + std::to_string(code) + at;
    i += length;
  }
  return "";
}

}  // namespace tibrask::test
