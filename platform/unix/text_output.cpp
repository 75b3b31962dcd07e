// The program's text on Unix: the UTF-8 bytes, whatever the stream is.
#include <cstdio>

#include "platform/text_output.hpp"

namespace tibrask {

bool write_text(std::FILE* stream, std::string_view text) { return write_bytes(stream, text); }

}  // namespace tibrask
