#include "app/command_line.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/host.hpp"
#include "platform/text.hpp"
#include "version.hpp"

namespace tibrask {
namespace {

// The help before and after the line of the help option, which differs by
// system.
constexpr std::string_view kHelpStart =
    "Usage: tibrask [PATH]\n"
    "       tibrask --list [PATH]\n"
    "       tibrask --apply FILE [PATH]\n"
    "       tibrask --apply FILE --dry-run [PATH]\n"
    "       tibrask --defaults\n"
    "Renames the 55 level names inside a resource file: in a full-screen menu,\n"
    "or without one through a text file of names.\n"
    "\n"
    "  PATH              the resource file, or a folder holding elma.res;\n"
    "                    without it, elma.res in the current folder\n"
    "      --list        print the 55 names, one line \"NN. name\" each\n"
    "      --apply FILE  set the names listed in FILE (\"-\": standard input)\n"
    "                    and print each change as \"NN. old -> new\"\n"
    "  -n, --dry-run     with --apply: check the list and print the changes\n"
    "                    without writing anything (the file is only read)\n"
    "      --defaults    print the 55 default names as a name list; applied\n"
    "                    with --apply, it puts a file's names back to them\n";
constexpr std::string_view kHelpEnd =
    "  -V, --version     show the version and exit\n"
    "\n"
    "A name list is UTF-8 text, or UTF-16 with a byte-order mark, with lines\n"
    "\"NN. name\" in any order; entries left out keep their names, blank lines and\n"
    "lines starting with '#' are skipped.\n"
    "Each byte of a name is its code page 437 glyph, except:\n"
    "  \\xNN   bytes 00-1F, 7F and FF (two hex digits; accepted for any byte)\n"
    "  \\\\     a backslash\n"
    "The spaces that pad a field are not listed. A name longer than its field\n"
    "is cut to fit, with a warning. Any bad line is reported and nothing is\n"
    "written.\n"
    "\n"
    "Exit status: 0 success; 1 a file, table or name-list error, output that\n"
    "could not be written, or no ";
// After the system's word for the window the menu runs in.
constexpr std::string_view kHelpExitEnd =
    " for the menu (the file is left as it\n"
    "was); 2 bad usage; 3 --apply saved the names but could not write its\n"
    "report.\n"
    "\n";

using Action = Command::Action;

// The options that take no argument and the action each asks for.
constexpr std::array<std::pair<std::string_view, Action>, 4> kFlagOptions = {{
    {"--list", Action::kList},
    {"--defaults", Action::kDefaults},
    {"--help", Action::kHelp},
    {"--version", Action::kVersion},
}};

// The option that asks for action, for a problem that names it.
std::string_view option_name(Action action) {
  if (action == Action::kApply) return "--apply";
  for (const auto& [name, flag_action] : kFlagOptions) {
    if (flag_action == action) return name;
  }
  return "";
}

// Sets the action an option asks for, or the problem when another one was
// chosen already. --help and --version win over any other.
void choose(Command& command, Action action) {
  if (action == Action::kHelp || action == Action::kVersion) {
    command.action = action;
    return;
  }
  if (command.action != Action::kMenu && command.action != action) {
    command.problem = "options '" + std::string(option_name(command.action)) + "' and '" +
                      std::string(option_name(action)) + "' cannot be used together";
    return;
  }
  command.action = action;
}

// A usage error with this problem.
Command usage_error(std::string problem) {
  Command command;
  command.action = Action::kUsageError;
  command.problem = std::move(problem);
  return command;
}

// Reads --apply at arguments[i], with its FILE after '=' or as the next
// argument; i moves past an argument it takes.
void read_apply(const std::vector<std::string>& arguments, std::size_t& i, Command& command) {
  const std::string& argument = arguments[i];
  if (command.action == Action::kApply) {
    command.problem = "option '--apply' given twice";
    return;
  }
  std::string file;
  if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
    file = argument.substr(equals + 1);
  } else if (i + 1 < arguments.size()) {
    file = arguments[++i];
  }
  if (file.empty()) {
    command.problem = "option '--apply' requires an argument";
    return;
  }
  choose(command, Action::kApply);
  command.names_file = file;
}

// Every long option, for the prefixes that name one.
constexpr std::array<std::string_view, 6> kLongOptions = {"--list",     "--apply", "--dry-run",
                                                          "--defaults", "--help",  "--version"};

// The long option that argument's name (before any '=') is, or a prefix of;
// "" and the problem when it is none or the prefix of more than one, in
// getopt_long's words.
std::string_view long_option_named(std::string_view argument, std::string& problem) {
  const std::string_view name = argument.substr(0, argument.find('='));
  std::vector<std::string_view> candidates;
  for (const std::string_view option : kLongOptions) {
    if (option == name) return option;
    if (option.starts_with(name)) candidates.push_back(option);
  }
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) {
    problem = "unrecognized option '" + printable_text(argument) + "'";
  } else {
    problem = "option '" + std::string(name) + "' is ambiguous; possibilities:";
    for (const std::string_view candidate : candidates) {
      problem += " '" + std::string(candidate) + "'";
    }
  }
  return "";
}

// Reads one long option, or an unambiguous prefix of one, at arguments[i];
// i moves past an argument it takes. Sets command.problem on a usage error.
void read_long_option(const std::vector<std::string>& arguments, std::size_t& i, Command& command) {
  const std::string& argument = arguments[i];
  const std::size_t equals = argument.find('=');
  const std::string_view name = long_option_named(argument, command.problem);
  if (name.empty()) return;
  const bool has_value = equals != std::string::npos;
  if (name == "--apply") {
    read_apply(arguments, i, command);
    return;
  }
  if (has_value) {
    command.problem = "option '" + std::string(name) + "' doesn't allow an argument";
  } else if (name == "--dry-run") {
    command.dry_run = true;
  } else {
    const auto* flag = std::find_if(kFlagOptions.begin(), kFlagOptions.end(),
                                    [name](const auto& option) { return option.first == name; });
    choose(command, flag->second);
  }
}

// Reads a cluster of short options such as "-nh". -h and -V end the parse
// as soon as they are read. Sets command.problem on a usage error.
void read_short_options(std::string_view argument, Command& command) {
  for (std::size_t i = 1; i < argument.size(); ++i) {
    switch (argument[i]) {
      case 'h':
        choose(command, Action::kHelp);
        return;
      case 'V':
        choose(command, Action::kVersion);
        return;
      case 'n':
        command.dry_run = true;
        break;
      default:
        command.problem =
            "invalid option -- '" + printable_text(first_character(argument.substr(i))) + "'";
        return;
    }
  }
}

// The problem with a whole command line that each option alone allows, or "".
std::string combination_problem(const Command& command) {
  if (command.dry_run && command.action != Action::kApply) {
    return "option '--dry-run' (-n) goes only with '--apply'";
  }
  if (command.action == Action::kDefaults && command.path) {
    return "option '--defaults' takes no PATH";
  }
  return "";
}

// True when argument is an option, not PATH (a lone "-" is a PATH).
bool is_option(std::string_view argument) { return argument.size() > 1 && argument.front() == '-'; }

}  // namespace

Command parse_command_line(const std::vector<std::string>& arguments) {
  Command command;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Options and PATH in any order, as getopt_long permutes them.
    if (!options_ended && is_system_help_option(argument)) {
      command.action = Command::Action::kHelp;
    } else if (options_ended || !is_option(argument)) {
      if (command.path) {
        return usage_error("too many arguments at '" + printable_text(argument) + "'");
      }
      command.path = argument;
      continue;
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument.starts_with("--")) {
      read_long_option(arguments, i, command);
    } else {
      read_short_options(argument, command);
    }
    if (!command.problem.empty()) return usage_error(command.problem);
    if (command.action == Action::kHelp || command.action == Action::kVersion) {
      return Command{command.action, std::nullopt, "", ""};
    }
  }
  if (std::string problem = combination_problem(command); !problem.empty()) {
    return usage_error(std::move(problem));
  }
  return command;
}

std::string usage_error_text(std::string_view problem) {
  return std::string(kProgramName) + ": " + std::string(problem) + "\nTry '" +
         std::string(kProgramName) + " --help' for more information.\n";
}

std::string_view help_text() {
  static const std::string text = [] {
    // The system's own help options are listed with -h ("/?, -?" on
    // Windows); names too long for their column put the text on a line of
    // its own.
    std::string names = "  -h, ";
    if (const std::string_view own = system_help_option_name(); !own.empty()) {
      names += std::string(own) + ", ";
    }
    names += "--help";
    names = names.size() < 20 ? names + std::string(20 - names.size(), ' ')
                              : names + "\n" + std::string(20, ' ');
    return std::string(kHelpStart) + names + "show this help and exit\n" + std::string(kHelpEnd) +
           std::string(console_word()) + std::string(kHelpExitEnd) + std::string(kDocumentation) +
           "\n";
  }();
  return text;
}

std::string version_text() { return version_text(kProgramName); }

}  // namespace tibrask
