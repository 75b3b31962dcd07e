// The Windows program ends the lines of its redirected text with CR LF, the
// Unix program with LF; the scenarios that compare the two compare lines.
#pragma once

#include <string>
#include <string_view>

namespace tibrask::e2e {

// Marks a line the Windows program ended with LF alone.
inline constexpr std::string_view kBareLineFeed = "[LF without CR]";

// The Windows program's text with its CR LF line ends made LF, the Unix
// program's line ends; a line that ends in LF alone keeps kBareLineFeed
// before its LF, so that a comparison with the Unix text fails and shows it.
inline std::string unix_lines(std::string_view windows_text) {
  std::string lines;
  lines.reserve(windows_text.size());
  for (std::size_t i = 0; i < windows_text.size(); ++i) {
    if (windows_text.substr(i, 2) == "\r\n") continue;
    if (windows_text[i] == '\n' && (i == 0 || windows_text[i - 1] != '\r')) lines += kBareLineFeed;
    lines += windows_text[i];
  }
  return lines;
}

}  // namespace tibrask::e2e
