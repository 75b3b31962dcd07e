// How the Windows program reads the paths it is given: a path argument's
// trailing quote, and the form of a long path that Windows opens. Plain
// text rules, so they are built and tested on every system; the Windows
// host code feeds them what the system says (the full form of a path).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tibrask {

// The length from which a path needs the long-path prefix: MAX_PATH, which
// counts the terminating null.
inline constexpr std::size_t kMaxPath = 260;

// A path argument as it was meant. The argument rules take the backslash
// before a closing quote for an escape, so "C:\Games\" arrives as C:\Games";
// no Windows file name holds a '"', so a final one stands for that
// backslash. (split_command_line ends such an argument at a '"' followed by
// blanks, so that the blanks cmd leaves before a redirection and the
// arguments after them are not taken in; blanks after a final '"' that
// still reach here are dropped.)
std::wstring path_argument(std::wstring_view argument);

// True when path names a device rather than a file: a reserved name (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, COM and LPT with a superscript
// 1, 2 or 3 (U+00B9, U+00B2, U+00B3), CONIN$, CONOUT$, in any case,
// with or without an extension or a folder before it) or the \\.\ device
// namespace, except \\.\C:\... on a drive.
bool is_device_path(std::wstring_view path);

// True when path names the console's input: CON or CONIN$, read as
// is_device_path reads device names.
bool is_console_input(std::wstring_view path);

// The form of a path that opens whatever its length. full is the path made
// absolute (as GetFullPathNameW gives it, for "Z:name" from the current
// folder of drive Z:). A full form of kMaxPath characters or more becomes
// \\?\C:\... or, for \\server\share\..., \\?\UNC\server\share\...; shorter
// paths, and those already in the \\?\ or \\.\ form, stay as given.
std::wstring long_path_form(std::wstring_view given, std::wstring_view full);

}  // namespace tibrask
