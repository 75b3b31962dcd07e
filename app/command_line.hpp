// The program's command line: which action to take, on which resource file,
// or what is wrong with the arguments; and the help. Nothing is opened or
// examined here.
#pragma once

#include <cstddef>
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

// The options, each defined here once: --help is made from this table, and
// so are the manual page's OPTIONS, README.txt's option list and the shell
// completions (tools/option_texts.cpp, run by the build); a release test
// checks README.md's list against it.
enum class OptionId { kList, kApply, kDryRun, kDefaults, kHelp, kVersion };

struct OptionDefinition {
  OptionId id;
  char short_name;             // '\0': none
  std::string_view long_name;  // without its dashes
  std::string_view argument;   // what it takes, "" for nothing
  std::string_view help;       // --help's lines for it, split by '\n'
  std::string_view manual;     // the manual page's paragraph, in roff
  // More names on Windows, listed after the short one.
  std::string_view windows_names = "";
};

inline constexpr OptionDefinition kOptions[] = {
    {OptionId::kList, '\0', "list", "", "print the 55 names, one line \"NN. name\" each",
     "Print the 55 names on standard output, one line\n"
     "\\(dq\\fINN\\fP.\\ \\fIname\\fP\\(dq\n"
     "per entry, in entry order, without the spaces that pad a field."},
    {OptionId::kApply, '\0', "apply", "FILE",
     "set the names listed in FILE (\"-\": standard input)\n"
     "and print each change as \"NN. old -> new\"",
     "Read a name list from\n"
     ".I FILE\n"
     "(\\(lq\\-\\(rq is standard input) and set the names it lists.\n"
     "Each entry whose name changes is printed as\n"
     "\\(dq\\fINN\\fP.\\ \\fIold\\fP\\ \\->\\ \\fInew\\fP\\(dq, both names in the\n"
     "list's spelling.\n"
     "A name that would let the line read two ways (it holds\n"
     "\\(lq\\ \\->\\ \\(rq or ends in \\(lq\\ \\->\\(rq, begins or ends with a space, or\n"
     "begins with \\(lq\\(dq\\(rq) is shown in double quotes, with each\n"
     "\\(lq\\(dq\\(rq in it written\n"
     ".BR \\ex22 .\n"
     "If any line is bad, every bad line is reported and nothing is written.\n"
     "If no name changes, the file is not written at all."},
    {OptionId::kDryRun, 'n', "dry-run", "",
     "with --apply: check the list and print the changes\n"
     "without writing anything (the file is only read)",
     "With\n"
     ".BR \\-\\-apply :\n"
     "read and check the list exactly as\n"
     ".B \\-\\-apply\n"
     "does and print the same lines and warnings, but write nothing.\n"
     "The resource file is opened for reading only, so neither its bytes nor its\n"
     "modification time change, and a missing one is not created.\n"
     "A list with bad lines still ends with status 1."},
    {OptionId::kDefaults, '\0', "defaults", "",
     "print the 55 default names as a name list; applied\n"
     "with --apply, it puts a file's names back to them",
     "Print the 55 built-in default names as a name list, in the format of\n"
     ".BR \\-\\-list .\n"
     "No resource file is needed or opened.\n"
     "Applied with\n"
     ".BR \\-\\-apply ,\n"
     "the list puts a file's names back to the defaults."},
    {OptionId::kHelp, 'h', "help", "", "show this help and exit",
     "Print a short usage text and exit.", "/?, -?"},
    {OptionId::kVersion, 'V', "version", "", "show the version and exit",
     "Print the version, the copyright and the licence, and exit."},
};

// PATH's lines at the head of --help's list.
inline constexpr std::string_view kPathHelp =
    "the resource file, or a folder holding elma.res;\n"
    "without it, elma.res in the current folder";

// The column where --help's texts start.
inline constexpr std::size_t kHelpColumn = 20;

// The names of an option as --help lists them: "  -n, --dry-run",
// "      --apply FILE"; with its Windows names when windows is true.
inline std::string option_names(const OptionDefinition& option, bool windows) {
  std::string names = "  ";
  if (option.short_name != '\0') {
    names += std::string{'-', option.short_name} + ", ";
  } else {
    names += "    ";
  }
  if (windows && !option.windows_names.empty()) names += std::string(option.windows_names) + ", ";
  names += "--" + std::string(option.long_name);
  if (!option.argument.empty()) names += " " + std::string(option.argument);
  return names;
}

// One entry of --help's list: names, then the text from kHelpColumn, its
// further lines under it; names too long for the column put the text on a
// line of its own.
inline std::string help_entry(std::string names, std::string_view text) {
  names += names.size() < kHelpColumn ? std::string(kHelpColumn - names.size(), ' ')
                                      : "\n" + std::string(kHelpColumn, ' ');
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    names += std::string(text.substr(start, end - start)) + "\n";
    if (end == std::string_view::npos) return names;
    names += std::string(kHelpColumn, ' ');
    start = end + 1;
  }
}

// --help's list of PATH and the options, as Windows or Unix shows it.
inline std::string option_list(bool windows) {
  std::string list = help_entry("  PATH", kPathHelp);
  for (const OptionDefinition& option : kOptions) {
    list += help_entry(option_names(option, windows), option.help);
  }
  return list;
}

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
