/*
 * Walks the typed text line by line, testing only line starts, so Ctrl+Z further along counts as
 * text.
 */
#include "platform/windows/typed_text.hpp"

namespace tibrask {

std::size_t typed_text_end(std::wstring_view typed) {
  for (std::size_t line = 0; line < typed.size();) {
    const std::wstring_view rest = typed.substr(line);
    if (rest.starts_with(kEndOfTyping)) {
      const std::wstring_view after = rest.substr(1);
      // "a\r\n\x1A\r\n" gives 3: the line end before Ctrl+Z is kept.
      if (after.starts_with(L"\r\n") || after.starts_with(L'\n')) return line;
    }
    const std::size_t end = typed.find(L'\n', line);
    if (end == std::wstring_view::npos) break;
    line = end + 1;
  }
  return std::wstring_view::npos;
}

}  // namespace tibrask
