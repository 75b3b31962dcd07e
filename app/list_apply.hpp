// The actions that need no console: --list and --apply on a resource file,
// with the names on the standard streams.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "app/resource_path.hpp"

namespace tibrask {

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
