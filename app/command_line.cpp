#include "app/command_line.hpp"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/host.hpp"
#include "platform/text.hpp"
#include "version.hpp"

namespace tibrask {
namespace {

// The help before and after the list of the options.
constexpr std::string_view kHelpStart =
    "Usage: tibrask [PATH]\n"
    "       tibrask --list [PATH]\n"
    "       tibrask --apply FILE [PATH]\n"
    "       tibrask --apply FILE --dry-run [PATH]\n"
    "       tibrask --defaults\n"
    "Renames the 55 level names inside a resource file: in a full-screen menu,\n"
    "or without one through a text file of names.\n"
    "\n";
constexpr std::string_view kHelpEnd =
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
    "Exit status: 0 success, and the menu once it is on the screen, also after\n"
    "its error screen (elma.res missing or not a file on disk, without PATH)\n"
    "or a failure report; 1 a file, table or name-list error, output that\n"
    "could not be written, or no ";
// After the system's word for the window the menu runs in.
constexpr std::string_view kHelpExitEnd =
    " for the menu (the file is left as it\n"
    "was); 2 bad usage; 3 --apply saved the names but could not write its\n"
    "report.\n"
    "\n";

using Action = Command::Action;

// The action an option asks for; kMenu for --dry-run, which asks for none.
constexpr Action action_of(OptionId id) {
  switch (id) {
    case OptionId::kList:
      return Action::kList;
    case OptionId::kApply:
      return Action::kApply;
    case OptionId::kDefaults:
      return Action::kDefaults;
    case OptionId::kHelp:
      return Action::kHelp;
    case OptionId::kVersion:
      return Action::kVersion;
    case OptionId::kDryRun:
      break;
  }
  return Action::kMenu;
}

// "--list" for the option that asks for action, for a problem that names it.
std::string option_name(Action action) {
  for (const OptionDefinition& option : kOptions) {
    if (action_of(option.id) == action) return "--" + std::string(option.long_name);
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

// The long option that argument's name (before any '=') is, or a prefix of;
// "" and the problem when it is none or the prefix of more than one, in
// getopt_long's words.
const OptionDefinition* long_option_named(std::string_view argument, std::string& problem) {
  // Without its dashes.
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::vector<const OptionDefinition*> candidates;
  for (const OptionDefinition& option : kOptions) {
    if (option.long_name == name) return &option;
    if (option.long_name.starts_with(name)) candidates.push_back(&option);
  }
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) {
    problem = "unrecognized option '" + printable_text(argument) + "'";
  } else {
    problem = "option '--" + std::string(name) + "' is ambiguous; possibilities:";
    for (const OptionDefinition* candidate : candidates) {
      problem += " '--" + std::string(candidate->long_name) + "'";
    }
  }
  return nullptr;
}

// Acts on an option that takes no argument.
void act_on(const OptionDefinition& option, Command& command) {
  if (option.id == OptionId::kDryRun) {
    command.dry_run = true;
  } else {
    choose(command, action_of(option.id));
  }
}

// Reads one long option, or an unambiguous prefix of one, at arguments[i];
// i moves past an argument it takes. Sets command.problem on a usage error.
void read_long_option(const std::vector<std::string>& arguments, std::size_t& i, Command& command) {
  const std::string& argument = arguments[i];
  const OptionDefinition* option = long_option_named(argument, command.problem);
  if (option == nullptr) return;
  if (!option->argument.empty()) {
    read_apply(arguments, i, command);
  } else if (argument.find('=') != std::string::npos) {
    command.problem = "option '--" + std::string(option->long_name) + "' doesn't allow an argument";
  } else {
    act_on(*option, command);
  }
}

// Reads a cluster of short options such as "-nh". -h and -V end the parse
// as soon as they are read. Sets command.problem on a usage error.
void read_short_options(std::string_view argument, Command& command) {
  for (std::size_t i = 1; i < argument.size(); ++i) {
    const auto* option = std::find_if(
        std::begin(kOptions), std::end(kOptions),
        [ch = argument[i]](const OptionDefinition& o) { return ch != '\0' && o.short_name == ch; });
    if (option == std::end(kOptions)) {
      command.problem =
          "invalid option -- '" + printable_text(first_character(argument.substr(i))) + "'";
      return;
    }
    act_on(*option, command);
    if (command.action == Action::kHelp || command.action == Action::kVersion) return;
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
    return std::string(kHelpStart) + option_list(has_system_help_option()) + std::string(kHelpEnd) +
           std::string(console_word()) + std::string(kHelpExitEnd) + std::string(kDocumentation) +
           "\n";
  }();
  return text;
}

std::string version_text() { return version_text(kProgramName); }

}  // namespace tibrask
