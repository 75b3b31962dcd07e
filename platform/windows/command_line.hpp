// The Windows command line split into arguments, as the C runtime and
// CommandLineToArgvW split it. Done here, so that the program need not load
// shell32, which brings in user32: Windows does not send the logoff and
// shutdown control events to a console program that has user32 loaded.
// Plain text rules, so they are built and tested on every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tibrask {

// The arguments of a command line, the program name first: white space
// separates them, double quotes group, 2n backslashes before a quote are n
// backslashes and the quote groups, 2n + 1 are n and a literal quote, and
// "" inside quotes is a literal quote that ends the quotes. One rule differs:
// a literal quote followed by white space ends the argument even inside
// quotes, so that a quoted folder typed with its final backslash
// ("C:\My Levels\" --list) leaves the arguments after it whole; the
// argument keeps that quote, which path_argument reads as the backslash.
// The program name ends at the next quote or white space, without escapes.
std::vector<std::wstring> split_command_line(std::wstring_view line);

}  // namespace tibrask
