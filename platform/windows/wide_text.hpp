// UTF-8 to UTF-16 and back, for the system's wide calls. The wide text is
// UTF-16 units in wchar_t, on every system, so that these plain text rules
// are built and tested everywhere.
#pragma once

#include <string>
#include <string_view>

namespace tibrask {

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string utf8_of(std::wstring_view wide);
// UTF-16 of UTF-8 text; each byte that is not part of valid UTF-8 becomes
// U+FFFD.
std::wstring wide_of(std::string_view text);

}  // namespace tibrask
