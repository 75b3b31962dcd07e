// What the command line, paths and the standard streams look like on this
// system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tibrask {

// The program's arguments, without the program name, as UTF-8 (on Windows
// taken from the wide command line, so any Unicode path survives).
std::vector<std::string> utf8_arguments(int argc, char** argv);
// A path named by UTF-8 text, and back.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);
// A path named on the command line; on Windows a final '"' is read as the
// backslash that the argument rules took for an escape.
std::filesystem::path path_from_argument(std::string_view text);
// True for the help option this system's users type besides -h and --help:
// "/?" and "-?" on Windows, none on Unix.
bool is_system_help_option(std::string_view argument);
// True where there are such options (Windows), which --help then lists.
bool has_system_help_option();
// What this system's users call the window the menu runs in: "terminal" on
// Unix, "console" on Windows.
std::string_view console_word();

// What a path names, as the system's own calls see it.
struct PathStatus {
  // kOther: there, but neither a regular file nor a folder (a FIFO, a
  // socket, a device; on Windows a device name).
  enum class Type { kMissing, kFile, kDirectory, kOther, kError };
  Type type;
  // For kError why the status could not be had; for kOther what it is, as
  // "a FIFO", "a socket", "a character device" or "a block device" (on
  // Windows "a device").
  std::string error;
};
// The status of path. On Windows by the Win32 calls the byte file opens
// with, so that "Z:" (the current folder of drive Z:) and long paths are
// seen as they open.
PathStatus path_status(const std::filesystem::path& path);
// The form of path that the system's open calls take whatever its length:
// on Windows a path whose full form is MAX_PATH characters or more gets the
// \\?\ prefix; on Unix path itself.
std::filesystem::path openable_path(const std::filesystem::path& path);

// Opens any of standard input, output and error that is closed on the null
// device, so that no file the program opens later takes its place and gets
// the program's messages. Called first thing, before any other file is
// opened; ends the program when the null device cannot be opened.
void open_closed_standard_streams();
// Text typed on a console for standard input, read to its end.
struct TypedText {
  bool console = false;  // false: in is no console, read it as bytes
  std::string text;      // UTF-8
  bool failed = false;   // the console refused a read (errno says why)
};
// Reads in to its end when it is a console, as characters: on Windows with
// ReadConsoleW, up to Ctrl+Z alone on a line and Enter, whatever the
// console's code page; at most limit + 1 bytes of text. Elsewhere, and for
// a pipe or a file, it reads nothing and says in is no console.
TypedText read_typed_text(std::FILE* in, std::size_t limit);
// Standard input, output and error pass bytes unchanged (no CRLF translation).
void use_binary_stdio();
// Called once the program has printed something the user must read before it
// ends: where the window showing it would close with the program (a console
// of its own on Windows, as after a double-click), asks for a key and waits
// for it; elsewhere it does nothing.
void hold_window_for_reading();

}  // namespace tibrask
