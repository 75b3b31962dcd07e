// The actions that need no console: --list and --apply on a resource file,
// with the names on the standard streams, and the path the command names.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tibrask {

// The resource file to work on, as opened and as shown in messages; or why
// there is none.
struct ResourcePath {
  std::filesystem::path path;
  std::string shown;          // as printable_text shows it
  std::string error;          // the whole message, "" when the file may be opened
};

// The resource file for PATH: a folder gives its elma.res, and a named file
// that does not exist is an error. None gives elma.res in the current
// folder. Where case matters, a folder's elma.res is found in any case
// (find_default_file). A missing elma.res is an error, except for the menu
// without PATH, whose error screen says there is no table; nothing is ever
// created.
ResourcePath resolve_resource(const std::optional<std::string>& path, bool menu);

// The standard streams the actions use.
struct Streams {
  std::FILE* in;
  std::FILE* out;
  std::FILE* err;
};

// Writes "tibrask: text" and a line end to stream, text as printable_text
// shows it: a message may quote a path, a list line or a terminal's name.
void report(std::FILE* stream, std::string_view text);

// Writes text to the output stream; reports a failed write and returns 1,
// else 0.
int print_output(std::string_view text, Streams streams);

// Prints the 55 names of the resource file as a list; the exit status.
int run_list(const ResourcePath& resource, Streams streams);

// Whether --apply saves the changes it prints, or (--dry-run) only reads
// the resource file and prints them.
enum class ApplyMode { kSave, kDryRun };

// The exit status of an --apply whose names were saved but whose report of
// the changes could not be written.
inline constexpr int kSavedReportLost = 3;

// Applies the name list in names_file ("-": the input stream) to the
// resource file and prints each change; nothing is written unless every line
// is good, and nothing at all in a dry run. The exit status.
int run_apply(const ResourcePath& resource, const std::string& names_file, Streams streams,
              ApplyMode mode = ApplyMode::kSave);

// Prints the 55 default names as a list; touches no file. The exit status.
int run_defaults(Streams streams);

}  // namespace tibrask
