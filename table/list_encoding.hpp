// The encodings a name list may come in: UTF-8, with or without a
// byte-order mark, and UTF-16 with one, as Notepad saves "Unicode" and
// Windows PowerShell 5.1's ">" writes. UTF-16 is turned into UTF-8 before
// the list is read, so both read alike. Pure bytes in, text out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tibrask {

// A line of the list that is not valid text in its encoding.
struct EncodingError {
  int line;  // 1-based
  std::string message;
};

// A list's text as UTF-8, and the lines that could not be decoded.
struct DecodedList {
  std::string text;
  std::vector<EncodingError> errors;  // in line order, one per line at most
};

// The list's bytes as UTF-8 text. UTF-8 stays as it is, less a leading
// byte-order mark; UTF-16 after its mark (little or big endian) becomes
// UTF-8, and a unit that is not valid UTF-16 (an unpaired surrogate, a
// final odd byte) is an error on its line and U+FFFD in the text. UTF-32,
// with its mark or with a first character that shows it without one, and
// bytes that look like UTF-16 without a mark give no text and one error, on
// line 1.
DecodedList decode_list_bytes(std::string_view bytes);

}  // namespace tibrask
