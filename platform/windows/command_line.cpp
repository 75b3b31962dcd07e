#include "platform/windows/command_line.hpp"

namespace tibrask {
namespace {

// True for the white space that separates arguments.
bool is_blank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

// Reads one argument from line at i, up to white space outside quotes.
std::wstring next_argument(std::wstring_view line, std::size_t& i) {
  std::wstring argument;
  bool quoted = false;
  while (i < line.size() && (quoted || !is_blank(line[i]))) {
    std::size_t backslashes = 0;
    while (i < line.size() && line[i] == L'\\') {
      ++backslashes;
      ++i;
    }
    if (i < line.size() && line[i] == L'"') {
      argument.append(backslashes / 2, L'\\');
      if (backslashes % 2 == 1) {
        argument += L'"';
        ++i;
        // No file name holds a '"': one followed by a blank ends the
        // argument, though quotes were open ("C:\My Levels\" --list).
        if (i < line.size() && is_blank(line[i])) return argument;
      } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
        // A doubled quote in quotes is a quote, and ends the quotes.
        argument += L'"';
        i += 2;
        quoted = false;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    argument.append(backslashes, L'\\');
    if (i < line.size() && (quoted || !is_blank(line[i]))) argument += line[i++];
  }
  return argument;
}

}  // namespace

std::vector<std::wstring> split_command_line(std::wstring_view line) {
  std::vector<std::wstring> arguments;
  std::size_t i = 0;
  std::wstring name;
  if (i < line.size() && line[i] == L'"') {
    for (++i; i < line.size() && line[i] != L'"'; ++i) name += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && !is_blank(line[i]); ++i) name += line[i];
  }
  arguments.push_back(name);
  for (;;) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) return arguments;
    arguments.push_back(next_argument(line, i));
  }
}

}  // namespace tibrask
