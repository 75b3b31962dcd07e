#include "platform/cp437.hpp"

namespace tibrask {

std::optional<std::uint8_t> cp437_byte(char32_t ch) {
  // 0x00 is skipped: it shares its blank glyph with the space.
  for (std::size_t byte = 1; byte < kCp437Glyphs.size(); ++byte) {
    if (kCp437Glyphs[byte] == ch) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> typed_character_byte(char32_t ch) {
  const std::optional<std::uint8_t> byte = cp437_byte(ch);
  if (!byte || *byte < 0x20 || *byte == 0x7F) return std::nullopt;
  return byte;
}

}  // namespace tibrask
