/*
 * Converts between UTF-16 units and UTF-8 in both directions, putting U+FFFD where the input
 * cannot be decoded instead of reporting an error.
 */
#include "platform/windows/wide_text.hpp"

#include <optional>

#include "platform/text.hpp"

namespace tibrask {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string utf8_of(std::wstring_view wide) {
  std::string text;
  text.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const auto unit = static_cast<char32_t>(wide[i]);
    if (is_high_surrogate(unit) && i + 1 < wide.size() &&
        is_low_surrogate(static_cast<char32_t>(wide[i + 1]))) {
      // The increment takes the low half too, or the next round would see it as unpaired.
      append_utf8(text, from_surrogates(unit, static_cast<char32_t>(wide[++i])));
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit) || unit > 0x10FFFF) {
      // A unit above 0x10FFFF can occur only where wchar_t is wider than 16 bits.
      append_utf8(text, kReplacement);
    } else {
      append_utf8(text, unit);
    }
  }
  return text;
}

std::wstring wide_of(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t ch = kReplacement;
    if (const std::optional<char32_t> decoded = decode_utf8(text, pos)) {
      ch = *decoded;
    } else {
      // Only one byte is given up, so decoding resumes at the very next one.
      ++pos;
    }
    if (ch >= 0x10000) {
      // For U+1F600 the subtraction leaves 0xF600: its upper bits, 0x3D, give 0xD83D and its low
      // ten, 0x200, give 0xDE00.
      wide += static_cast<wchar_t>(0xD800 + ((ch - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(ch);
    }
  }
  return wide;
}

}  // namespace tibrask
