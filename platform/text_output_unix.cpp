// The program's text on Unix: the UTF-8 bytes, whatever the stream is.
#include <cstdio>

#include "platform/text_output.hpp"

namespace tibrask {

bool write_text(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written && std::ferror(stream) == 0;
}

}  // namespace tibrask
