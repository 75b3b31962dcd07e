/*
 * Turns the argument vector into a Command, and builds the help, version and usage-error texts.
 * One pass runs from left to right: each argument is taken as PATH, as the end-of-options mark or
 * as an option, and the option readers write their result into the shared Command. A reader
 * reports failure only by filling command.problem, which the loop tests after each option. The
 * first problem, or the first request for help or version, ends the pass, so later arguments are
 * not looked at.
 */
#include "app/arguments.hpp"

#include "platform/host.hpp"
#include "version.hpp"

namespace tibrask {
namespace {

constexpr std::string_view kHelp =
    "Usage: tibrask [PATH]\n"
    "       tibrask --list [PATH]\n"
    "       tibrask --apply FILE [PATH]\n"
    "Renames the 55 level names inside a resource file: in a full-screen menu,\n"
    "or without one through a text file of names.\n"
    "\n"
    "  PATH              the resource file, or a folder holding elma.res;\n"
    "                    without it, elma.res in the current folder\n"
    "      --list        print the 55 names, one line \"NN. name\" each\n"
    "      --apply FILE  set the names listed in FILE (\"-\": standard input)\n"
    "                    and print each change as \"NN. old -> new\"\n"
    "  -h, --help        show this help and exit\n"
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
    "Exit status: 0 success, 1 a file, table or name-list error, 2 bad usage.\n"
    "\n";

// Sets the action an option asks for, or the problem when another one was
// chosen already.
void choose(Command& command, Command::Action action) {
  // kMenu, the initial action, doubles as "none chosen yet". Repeating the same action passes, so
  // "--list --list" is accepted, while "--list --apply names.txt" arrives here with kList set and
  // fails.
  if (command.action != Command::Action::kMenu && command.action != action) {
    command.problem = "options '--list' and '--apply' cannot be used together";
    return;
  }
  command.action = action;
}

// A usage error with this problem.
Command usage_error(std::string problem) {
  Command command;
  command.action = Command::Action::kUsageError;
  command.problem = std::move(problem);
  return command;
}

// Reads one long option at arguments[i]; i moves past an argument it takes.
// Sets command.problem on a usage error.
void read_long_option(const std::vector<std::string>& arguments, std::size_t& i, Command& command) {
  const std::string& argument = arguments[i];
  const std::size_t equals = argument.find('=');
  // Without '=' the position is npos and substr gives the whole argument. Only the first '='
  // splits: "--apply=a=b.txt" has the name "--apply" and the file "a=b.txt".
  const std::string name = argument.substr(0, equals);
  const bool has_value = equals != std::string::npos;
  if (name == "--help" || name == "--version" || name == "--list") {
    if (has_value) {
      command.problem = "option '" + name + "' takes no argument";
    } else if (name == "--list") {
      choose(command, Command::Action::kList);
    } else {
      command.action = name == "--help" ? Command::Action::kHelp : Command::Action::kVersion;
    }
  } else if (name == "--apply") {
    // Tested here because choose() lets the same action through, and a second FILE would then
    // silently replace the first.
    if (command.action == Command::Action::kApply) {
      command.problem = "option '--apply' given twice";
      return;
    }
    std::string file;
    if (has_value) {
      file = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like, so "-" can mean standard input, and
      // "--apply --list" reads "--list" as the file name. Advancing i keeps the caller's loop from
      // seeing it again as PATH.
      file = arguments[++i];
    }
    // Empty after "--apply=", after an empty argument, or when --apply comes last.
    if (file.empty()) {
      command.problem = "option '--apply' needs a FILE";
      return;
    }
    choose(command, Command::Action::kApply);
    command.names_file = file;
  } else {
    command.problem = "unknown option '" + name + "'";
  }
}

// Reads a cluster of short options such as "-h"; the first letter decides,
// since both short options end the parse. Sets command.problem on a usage
// error.
void read_short_options(std::string_view argument, Command& command) {
  // Index 1 exists because the caller sends only arguments that passed is_option, which are at
  // least two characters long.
  const char letter = argument[1];
  if (letter == 'h' || letter == 'V') {
    command.action = letter == 'h' ? Command::Action::kHelp : Command::Action::kVersion;
  } else {
    command.problem = std::string("unknown option '-") + letter + "'";
  }
}

// True when argument is an option, not PATH (a lone "-" is a PATH).
bool is_option(std::string_view argument) { return argument.size() > 1 && argument.front() == '-'; }

// True when argument is an option or this system's help option (/?).
bool is_any_option(std::string_view argument) {
  return is_option(argument) || is_system_help_option(argument);
}

}  // namespace

Command parse_command_line(const std::vector<std::string>& arguments) {
  Command command;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // PATH must come last, so anything after it is an error, even "--". "elma.res --list" gets the
    // hint about order; after "--" a leading dash means nothing, and the hint is left out.
    if (command.path) {
      const std::string hint =
          !options_ended && is_any_option(argument) ? " (options go before PATH)" : "";
      return usage_error("too many arguments at '" + argument + "'" + hint);
    }
    // Comes before the PATH test, since a help option without a leading dash would otherwise be
    // taken as PATH.
    if (!options_ended && is_system_help_option(argument)) {
      command.action = Command::Action::kHelp;
    } else if (options_ended || !is_option(argument)) {
      command.path = argument;
      continue;
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument.starts_with("--")) {
      read_long_option(arguments, i, command);
    } else {
      read_short_options(argument, command);
    }
    // The error is built as a fresh Command, so an action or file name read earlier does not leak
    // into it.
    if (!command.problem.empty()) return usage_error(command.problem);
    if (command.action == Command::Action::kHelp || command.action == Command::Action::kVersion) {
      // Drops what earlier options set: "--apply names.txt --help" returns kHelp with an empty
      // names_file.
      return Command{command.action, std::nullopt, "", ""};
    }
  }
  return command;
}

std::string usage_error_text(std::string_view problem) {
  return std::string(kProgramName) + ": " + std::string(problem) + "\nTry '" +
         std::string(kProgramName) + " --help' for more information.\n";
}

std::string_view help_text() {
  // Built on the first call and kept until the program ends, so the returned view stays valid.
  static const std::string text = std::string(kHelp) + std::string(kDocumentation) + "\n";
  return text;
}

std::string version_text() {
  return std::string(kProgramName) + " " + std::string(kVersion) + "\n" +
         std::string(kVersionNotice);
}

}  // namespace tibrask
