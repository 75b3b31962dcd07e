// The program's command line: which action to take, on which resource file,
// or what is wrong with the arguments; and the help. Nothing is opened or
// examined here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace tibrask
