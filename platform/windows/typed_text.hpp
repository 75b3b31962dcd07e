// The end of a list typed on a Windows console: as Windows console programs
// read their input, Ctrl+Z on a line of its own, then Enter, ends it. A
// plain text rule, built and tested on every system.
#pragma once

#include <cstddef>
#include <string_view>

namespace tibrask {

// Ctrl+Z as the console gives it.
inline constexpr wchar_t kEndOfTyping = L'\x1A';

// The length of what typed holds before a line that is Ctrl+Z alone ended
// by Enter ("\r\n", or "\n"); npos while no such line has come. A Ctrl+Z
// with other characters on its line is text.
std::size_t typed_text_end(std::wstring_view typed);

}  // namespace tibrask
