#include "table/list_encoding.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/text.hpp"

namespace tibrask {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr std::string_view kUtf32LittleMark = std::string_view("\xFF\xFE\0\0", 4);
constexpr std::string_view kUtf32BigMark = std::string_view("\0\0\xFE\xFF", 4);

// The byte-order marks and the encodings they stand for, the longer of two
// that start alike first.
struct Mark {
  std::string_view bytes;
  std::string_view encoding;
};
constexpr Mark kMarks[] = {
    {kUtf32LittleMark, "UTF-32, little endian"},
    {kUtf32BigMark, "UTF-32, big endian"},
    {kUtf8Mark, "UTF-8"},
    {kUtf16LittleMark, "UTF-16, little endian"},
    {kUtf16BigMark, "UTF-16, big endian"},
};
constexpr std::string_view kListEncodings = "lists are UTF-8 or UTF-16";

// The encoding whose byte-order mark bytes start with, or "".
std::string_view mark_at(std::string_view bytes) {
  for (const Mark& mark : kMarks) {
    if (bytes.starts_with(mark.bytes)) return mark.encoding;
  }
  return "";
}

// The error for a byte-order mark of encoding found after the start of a
// list, as where two lists were joined into one file.
std::string second_mark_error(std::string_view encoding, int column) {
  return "a second byte-order mark (" + std::string(encoding) + ") at column " +
         std::to_string(column) + ", as where two lists are joined; " +
         std::string(kListEncodings) + ", with one mark at the start at most";
}

// How much of the start is looked at to tell unmarked UTF-16.
constexpr std::size_t kSniffBytes = 128;
constexpr char32_t kReplacement = 0xFFFD;

// True when the start of bytes reads as UTF-16 text: in UTF-16 the Latin
// letters, digits and punctuation of a list each have a zero byte, all on
// the same side of their pair; UTF-8 text has no zero bytes at all.
bool looks_like_utf16(std::string_view bytes) {
  const std::size_t pairs = std::min(bytes.size(), kSniffBytes) / 2;
  if (pairs < 2) return false;
  std::size_t even_zeros = 0;
  std::size_t odd_zeros = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    even_zeros += bytes[2 * i] == '\0' ? 1 : 0;
    odd_zeros += bytes[2 * i + 1] == '\0' ? 1 : 0;
  }
  const std::size_t more = std::max(even_zeros, odd_zeros);
  const std::size_t fewer = std::min(even_zeros, odd_zeros);
  return 2 * more >= pairs && 4 * fewer <= more;
}

// The UTF-32 encoding that the first character of bytes shows without a
// mark, or "": three zero bytes after a byte that is not zero
// (little endian) or before one (big endian). UTF-8 or UTF-16 that starts
// so would hold a zero character among its first two, which no list does.
std::string_view unmarked_utf32_at(std::string_view bytes) {
  if (bytes.size() < 4) return "";
  const auto zero = [&](std::size_t i) { return bytes[i] == '\0'; };
  if (!zero(0) && zero(1) && zero(2) && zero(3)) return "UTF-32, little endian";
  if (zero(0) && zero(1) && zero(2) && !zero(3)) return "UTF-32, big endian";
  return "";
}

// Decodes UTF-16 units (little or big endian) into UTF-8, noting the first
// bad unit of each line.
DecodedList decode_utf16(std::string_view bytes, bool big_endian) {
  DecodedList decoded;
  int line = 1;
  int column = 1;
  const auto unit_at = [&](std::size_t i) {
    const auto first = static_cast<std::uint8_t>(bytes[i]);
    const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
    return static_cast<std::uint16_t>(big_endian ? first << 8 | second : second << 8 | first);
  };
  // Records the error on the current line, unless that line has one already.
  const auto fail = [&](std::string message) {
    if (decoded.errors.empty() || decoded.errors.back().line != line) {
      decoded.errors.push_back({line, std::move(message)});
    }
    append_utf8(decoded.text, kReplacement);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2, ++column) {
    const std::uint16_t unit = unit_at(i);
    if (unit == 0xFEFF || unit == 0xFFFE) {
      // Another mark: the rest is another text, perhaps in another order,
      // so nothing after it is read.
      const bool same_order = unit == 0xFEFF;
      const bool utf32 = same_order && !big_endian && i + 3 < bytes.size() && unit_at(i + 2) == 0;
      const std::string_view encoding =
          utf32 ? "UTF-32, little endian"
                : (same_order != big_endian ? "UTF-16, little endian" : "UTF-16, big endian");
      decoded.errors.push_back({line, second_mark_error(encoding, column)});
      return decoded;
    }
    if (is_high_surrogate(unit) && i + 3 < bytes.size() && is_low_surrogate(unit_at(i + 2))) {
      const std::uint16_t low = unit_at(i + 2);
      append_utf8(decoded.text, from_surrogates(unit, low));
      i += 2;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      fail("not valid UTF-16 at column " + std::to_string(column) + ": unpaired surrogate " +
           hex_unit(unit));
    } else {
      append_utf8(decoded.text, unit);
      if (unit == '\n') {
        ++line;
        column = 0;
      }
    }
  }
  if (i < bytes.size()) fail("not valid UTF-16: the text ends in half a character");
  return decoded;
}

// UTF-8 text as it is, up to a byte-order mark at the start of a line after
// the first, which is an error there: the rest is another text.
DecodedList utf8_until_second_mark(std::string_view bytes) {
  int line = 1;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::string_view encoding = mark_at(bytes.substr(start));
    if (!encoding.empty()) {
      return {std::string(bytes.substr(0, start)), {{line, second_mark_error(encoding, 1)}}};
    }
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) break;
    start = end + 1;
    ++line;
  }
  return {std::string(bytes), {}};
}

}  // namespace

DecodedList decode_list_bytes(std::string_view bytes) {
  // UTF-32's little-endian mark starts with UTF-16's: it is looked for first.
  for (const std::string_view mark : {kUtf32LittleMark, kUtf32BigMark}) {
    if (bytes.starts_with(mark)) {
      return {"",
              {{1, "this is " + std::string(mark_at(mark)) + " text, by its byte-order mark; " +
                       std::string(kListEncodings) + " (save it as one of them)"}}};
    }
  }
  if (const std::string_view encoding = unmarked_utf32_at(bytes); !encoding.empty()) {
    return {"",
            {{1, "this looks like " + std::string(encoding) + " text without a byte-order mark; " +
                     std::string(kListEncodings) + " (save it as one of them)"}}};
  }
  if (bytes.starts_with(kUtf16LittleMark)) return decode_utf16(bytes.substr(2), false);
  if (bytes.starts_with(kUtf16BigMark)) return decode_utf16(bytes.substr(2), true);
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  if (looks_like_utf16(bytes)) {
    return {"",
            {{1,
              "this looks like UTF-16 text without a byte-order mark; save the list as "
              "UTF-8 (or as UTF-16 with the mark)"}}};
  }
  return utf8_until_second_mark(bytes);
}

}  // namespace tibrask
