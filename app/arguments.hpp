// The program's command line: which action to take, on which resource file,
// or what is wrong with the arguments; and the resource file that PATH
// names. Nothing is opened here: the path's status is all that is read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"

namespace tibrask {

inline constexpr std::string_view kProgramName = "tibrask";

// What the arguments ask for.
struct Command {
  enum class Action { kMenu, kList, kApply, kDefaults, kHelp, kVersion, kUsageError };
  Action action = Action::kMenu;
  std::optional<std::string> path;  // PATH as given (UTF-8); none: elma.res here
  std::string names_file;           // --apply's FILE; "-" is standard input
  std::string problem;              // what is wrong, for a usage error
  bool dry_run = false;             // --apply only shows its changes

  friend bool operator==(const Command&, const Command&) = default;
};

// Reads the arguments (without the program name) as getopt_long does:
// options before or after PATH, "--" ends them, and a long option may be
// shortened to any prefix that names only it. --help and --version act as
// soon as they are read, and so does the system's own help option (/? on
// Windows). Problems quote the arguments as printable_text shows them.
Command parse_command_line(const std::vector<std::string>& arguments);

// The two lines for a usage error: the problem, and a pointer to --help.
std::string usage_error_text(std::string_view problem);

// The usage, options, list format and exit statuses, then where the
// documentation is.
std::string_view help_text();

// The GNU form: "tibrask X.Y.Z", the copyright, the licence, and that there
// is no warranty, a line each.
std::string version_text();

// The resource file the program works on when none is named, and the one
// looked for in a folder.
inline constexpr std::string_view kDefaultResourceFile = "elma.res";

// The resource file to work on, as opened and as shown in messages; or why
// there is none.
struct ResourcePath {
  std::filesystem::path path;
  std::string shown;  // as printable_text shows it
  std::string error;  // the whole message, "" when the file may be opened
};

// The resource file for PATH: a folder gives its elma.res, and a named file
// that does not exist is an error. None gives elma.res in the current
// folder. Where case matters, a folder's elma.res is found in any case
// (find_default_file). A missing elma.res is an error, except for the menu
// without PATH, whose error screen says there is no table; nothing is ever
// created.
ResourcePath resolve_resource(const std::optional<std::string>& path, bool menu);

// The message for a path that names nothing or whose status could not be
// had, or "" when it names a file or a folder; shown is the path as a
// message quotes it.
std::string path_problem(const PathStatus& status, std::string_view shown);

}  // namespace tibrask
