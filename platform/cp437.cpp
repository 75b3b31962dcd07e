#include "platform/cp437.hpp"

namespace tibrask {

std::optional<std::uint8_t> cp437_byte(char32_t ch) {
  // 0x00 is skipped: it shares its blank glyph with the space.
  for (std::size_t byte = 1; byte < kCp437Glyphs.size(); ++byte) {
    if (kCp437Glyphs[byte] == ch) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

}  // namespace tibrask
