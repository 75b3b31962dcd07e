// The program's text on Windows: on a console as UTF-16 characters through
// WriteConsoleW, which shows them whatever the console's code page; to a
// file or a pipe as the UTF-8 bytes of Unix, with each line ended by CR LF
// as Windows text files are (Notepad before Windows 10 shows LF alone as no
// line end at all).
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/text.hpp"
#include "platform/text_output.hpp"
#include "platform/windows/wide_text.hpp"

namespace tibrask {
namespace {

// The most characters one WriteConsoleW call is given: older consoles
// refuse writes much beyond 64 KiB.
constexpr std::size_t kConsoleChunk = 8192;

// The console behind stream, or null when it is a file, a pipe or no
// handle at all.
HANDLE console_of(std::FILE* stream) {
  const int descriptor = _fileno(stream);
  if (descriptor < 0) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR ||
      !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return handle;
}

// Writes text to the console as characters; false when the console refuses.
bool write_console(HANDLE console, std::string_view text) {
  const std::wstring wide = wide_of(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    std::size_t count = std::min(wide.size() - done, kConsoleChunk);
    // The first half of a surrogate pair must not end a chunk.
    if (count > 1 && done + count < wide.size() && is_high_surrogate(wide[done + count - 1])) {
      --count;
    }
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(count), &written, nullptr) ||
        written == 0) {
      errno = EIO;
      return false;
    }
    done += written;
  }
  return true;
}

// The text with each LF that has no CR before it made CR LF.
std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

bool write_text(std::FILE* stream, std::string_view text) {
  if (const HANDLE console = console_of(stream)) {
    // Whatever the stream holds goes first, so that the text keeps its order.
    return std::fflush(stream) == 0 && write_console(console, text);
  }
  return write_bytes(stream, with_crlf(text));
}

// No signal comes on Windows: a write into a closed pipe only fails.
void with_closed_pipe_as_error(const std::function<void()>& writes) { writes(); }

}  // namespace tibrask
