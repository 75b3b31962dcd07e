// The program's text on standard output and standard error. On a Windows
// console it goes out as characters, so that it reads right whatever the
// console's code page; anywhere else (a file, a pipe, a Unix terminal) as
// its UTF-8 bytes, the same on every system.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

namespace tibrask {

// Writes UTF-8 text to stream (standard output or error) and flushes it;
// false when that fails, with errno saying why.
bool write_text(std::FILE* stream, std::string_view text);

// Writes text's bytes to stream as they are and flushes it: write_text
// where the stream is no console. False when that fails.
inline bool write_bytes(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written && std::ferror(stream) == 0;
}

// Runs writes so that a write into a pipe whose reader has gone fails with
// EPIPE instead of ending the program by SIGPIPE: for output whose loss
// must be told, such as the report of a save already made. On Windows,
// where no signal comes, it only runs writes.
void with_closed_pipe_as_error(const std::function<void()>& writes);

}  // namespace tibrask
