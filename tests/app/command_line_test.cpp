/*
 * Feeds argument lists, without a program name in front, to parse_command_line and compares the
 * Command that comes back, then checks the wording of the usage error, version and help texts. One
 * table pairs argument lists with the expected action and fields, and a smaller one pairs them
 * with whole problem texts. The last test walks kOptions itself, so an option added there is tried
 * and looked for in the help without a new row here.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "tests/support/printable_check.hpp"

namespace tibrask {
namespace {

using Action = Command::Action;

// Rows fill this aggregate by position and stop at the last field that differs from its default. A
// new field therefore belongs at the end, or the values in existing rows shift to the wrong
// member.
struct ParseCase {
  std::vector<std::string> arguments;
  // What is read first can settle the action: "--version a b" expects kVersion although two PATHs
  // alone are a usage error, while "--bogus --help" expects the error.
  Action action;
  // No value means that no PATH was given, which is not the same as an empty PATH: the row {""}
  // expects "" here.
  std::optional<std::string> path = std::nullopt;
  // Empty when no --apply counts. This cannot be confused with an empty file name, because
  // "--apply=" is a usage error.
  std::string names_file = "";
  std::string problem = "";  // a part of the usage error's problem
  // Expected true only in kApply rows; "-n --version" expects false although -n was read before
  // the action was settled.
  bool dry_run = false;
};

// Arguments and the command they give.
const ParseCase kParseCases[] = {
    {{}, Action::kMenu},
    {{"game/elma.res"}, Action::kMenu, "game/elma.res"},
    {{"-"}, Action::kMenu, "-"},                  // a lone "-" is a PATH
    {{""}, Action::kMenu, ""},                    // so is an empty one
    {{"--", "--list"}, Action::kMenu, "--list"},  // "--" ends the options
    {{"--", "-h"}, Action::kMenu, "-h"},
    {{"--list"}, Action::kList},
    {{"--list", "game"}, Action::kList, "game"},
    {{"--list", "--list"}, Action::kList},
    {{"--list", "--", "-odd name"}, Action::kList, "-odd name"},
    {{"--apply", "names.txt"}, Action::kApply, std::nullopt, "names.txt"},
    {{"--apply", "-", "game"}, Action::kApply, "game", "-"},
    {{"--apply=names.txt", "game"}, Action::kApply, "game", "names.txt"},
    {{"--apply", "--list"}, Action::kApply, std::nullopt, "--list"},  // the option's argument
    {{"--apply=a=b"}, Action::kApply, std::nullopt, "a=b"},
    // --dry-run and -n, before or after --apply, with or without PATH.
    {{"--apply", "a", "--dry-run"}, Action::kApply, std::nullopt, "a", "", true},
    {{"--dry-run", "--apply=a", "game"}, Action::kApply, "game", "a", "", true},
    {{"-n", "--apply", "-", "game"}, Action::kApply, "game", "-", "", true},
    {{"--apply", "-", "-n", "game"}, Action::kApply, "game", "-", "", true},
    {{"-n", "--apply", "a", "-n"}, Action::kApply, std::nullopt, "a", "", true},
    {{"--apply", "-n"}, Action::kApply, std::nullopt, "-n"},  // the option's argument
    {{"--apply", "a", "--", "-n"}, Action::kApply, "-n", "a"},
    {{"--defaults"}, Action::kDefaults},
    {{"--defaults", "--defaults"}, Action::kDefaults},
    {{"--defaults", "--"}, Action::kDefaults},
    {{"-nh"}, Action::kHelp},
    {{"-n", "--version"}, Action::kVersion},
    {{"--defaults", "-h"}, Action::kHelp},
    {{"--help"}, Action::kHelp},
    {{"-h"}, Action::kHelp},
    {{"--version"}, Action::kVersion},
    {{"-V"}, Action::kVersion},
    {{"-hV"}, Action::kHelp},
    {{"--list", "--help", "--bogus"}, Action::kHelp},  // --help acts when read
    {{"--version", "a", "b"}, Action::kVersion},
    {{"--bogus", "--help"}, Action::kUsageError, std::nullopt, "", "unrecognized option '--bogus'"},
    {{"-x"}, Action::kUsageError, std::nullopt, "", "invalid option -- 'x'"},
    {{"-xh"}, Action::kUsageError, std::nullopt, "", "invalid option -- 'x'"},
    // Options after PATH, as getopt_long permutes them; "--" still ends them.
    {{"elma.res", "--list"}, Action::kList, "elma.res"},
    {{"game", "--apply", "a", "-n"}, Action::kApply, "game", "a", "", true},
    {{"elma.res", "--help"}, Action::kHelp},
    {{"game", "--", "--list"},
     Action::kUsageError,
     std::nullopt,
     "",
     "too many arguments at '--list'"},
    {{"--", "game", "--list"},
     Action::kUsageError,
     std::nullopt,
     "",
     "too many arguments at '--list'"},
    // A long option shortened to a prefix that names it alone.
    {{"--lis", "elma.res"}, Action::kList, "elma.res"},
    {{"--l"}, Action::kList},
    {{"--ap", "a"}, Action::kApply, std::nullopt, "a"},
    {{"--app=a", "--dr"}, Action::kApply, std::nullopt, "a", "", true},
    {{"--h"}, Action::kHelp},
    {{"--v"}, Action::kVersion},
    {{"--def"}, Action::kDefaults},
    {{"--d", "elma.res"},
     Action::kUsageError,
     std::nullopt,
     "",
     "option '--d' is ambiguous; possibilities: '--dry-run' '--defaults'"},
    {{"--", "--lis"}, Action::kMenu, "--lis"},
    {{"--lists"}, Action::kUsageError, std::nullopt, "", "unrecognized option '--lists'"},
    {{"--frob=x"}, Action::kUsageError, std::nullopt, "", "unrecognized option '--frob=x'"},
    {{"--lis=x"},
     Action::kUsageError,
     std::nullopt,
     "",
     "option '--list' doesn't allow an argument"},
    {{"--list=yes"},
     Action::kUsageError,
     std::nullopt,
     "",
     "option '--list' doesn't allow an argument"},
    {{"--help=x"},
     Action::kUsageError,
     std::nullopt,
     "",
     "option '--help' doesn't allow an argument"},
    {{"--apply"}, Action::kUsageError, std::nullopt, "", "option '--apply' requires an argument"},
    {{"--apply="}, Action::kUsageError, std::nullopt, "", "option '--apply' requires an argument"},
    {{"--apply", ""},
     Action::kUsageError,
     std::nullopt,
     "",
     "option '--apply' requires an argument"},
    {{"--apply", "a", "--apply", "b"}, Action::kUsageError, std::nullopt, "", "given twice"},
    {{"--list", "--apply", "a"}, Action::kUsageError, std::nullopt, "", "cannot be used together"},
    {{"--apply", "a", "--list"}, Action::kUsageError, std::nullopt, "", "cannot be used together"},
    {{"a", "b"}, Action::kUsageError, std::nullopt, "", "too many arguments at 'b'"},
    {{"--", "a", "-b"}, Action::kUsageError, std::nullopt, "", "too many arguments at '-b'"},
    {{"a", "-n", "b"}, Action::kUsageError, std::nullopt, "", "too many arguments at 'b'"},
    {{"--dry-run"},
     Action::kUsageError,
     std::nullopt,
     "",
     "option '--dry-run' (-n) goes only with '--apply'"},
    {{"-n", "game"}, Action::kUsageError, std::nullopt, "", "goes only with '--apply'"},
    {{"--list", "-n"}, Action::kUsageError, std::nullopt, "", "goes only with '--apply'"},
    {{"--defaults", "-n"}, Action::kUsageError, std::nullopt, "", "goes only with '--apply'"},
    {{"--dry-run=1", "--apply", "a"},
     Action::kUsageError,
     std::nullopt,
     "",
     "option '--dry-run' doesn't allow an argument"},
    {{"-nx", "--apply", "a"}, Action::kUsageError, std::nullopt, "", "invalid option -- 'x'"},
    {{"--defaults", "game"}, Action::kUsageError, std::nullopt, "", "'--defaults' takes no PATH"},
    {{"--defaults=x"},
     Action::kUsageError,
     std::nullopt,
     "",
     "'--defaults' doesn't allow an argument"},
    {{"--defaults", "--list"},
     Action::kUsageError,
     std::nullopt,
     "",
     "options '--defaults' and '--list' cannot be used together"},
    {{"--apply", "a", "--defaults"},
     Action::kUsageError,
     std::nullopt,
     "",
     "options '--apply' and '--defaults' cannot be used together"},
};

TEST(ParseCommandLine, EveryFormOfTheArguments) {
  for (const ParseCase& c : kParseCases) {
    // All rows share the assertions below, so the trace is what tells which argument list failed.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Command command = parse_command_line(c.arguments);
    EXPECT_EQ(command.action, c.action);
    if (c.action == Action::kUsageError) {
      // Only a part has to match, so a row can give "given twice" and leave the rest of the
      // sentence free; the whole text is printed on failure.
      EXPECT_NE(command.problem.find(c.problem), std::string::npos) << command.problem;
      // An empty part is found in any string, so a usage-error row that forgot its text would pass
      // the check above.
      EXPECT_FALSE(c.problem.empty());
      // The other fields are left unchecked after a usage error: the row "--apply a --list" says
      // nothing about names_file.
      continue;
    }
    // Compares optionals, so a missing PATH and an empty one do not pass for each other.
    EXPECT_EQ(command.path, c.path);
    EXPECT_EQ(command.names_file, c.names_file);
    // Compared with "" and not with the row's text: a command that is accepted must carry no
    // problem.
    EXPECT_EQ(command.problem, "");
    EXPECT_EQ(command.dry_run, c.dry_run);
  }
}

// Unlike ParseCase, this holds the complete problem text, since here the exact spelling of the
// quoted bytes is the point.
struct ProblemCase {
  std::vector<std::string> arguments;
  std::string problem;
};

// A problem quotes the argument it is about; each kind of control character
// in it, and a byte outside UTF-8, shows as text a terminal cannot act on.
TEST(ParseCommandLine, ProblemsShowTheArgumentsPrintably) {
  // A control character that is valid UTF-8 is expected as its code point, and stray bytes one by
  // one: C2 9B decodes to 2 * 64 + 27 = 155, shown as U+009B, while the cut-off E2 80 shows as
  // \xE2\x80. In these literals a \x escape takes in every hex digit that follows it, so a case
  // with a letter from a to f or a digit right after the byte must be split into two literals.
  const ProblemCase cases[] = {
      {{"--x\x1B[31m"}, "unrecognized option '--x\\x1B[31m'"},
      {{"--\x7F=v"}, "unrecognized option '--\\x7F=v'"},  // the whole argument, as getopt
      {{"-\xC2\x9B"}, "invalid option -- 'U+009B'"},
      {{"-\xC2\x85x"}, "invalid option -- 'U+0085'"},
      {{"-\xFF"}, "invalid option -- '\\xFF'"},
      {{"-\xC3\xA9"}, "invalid option -- '\xC3\xA9'"},  // é, a whole character
      {{"-n\t"}, "invalid option -- '\\x09'"},
      {{"a", "b\x07\r\n"}, "too many arguments at 'b\\x07\\x0D\\x0A'"},
      {{"a", "\xE2\x80"}, "too many arguments at '\\xE2\\x80'"},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Command command = parse_command_line(c.arguments);
    EXPECT_EQ(command.action, Action::kUsageError);
    EXPECT_EQ(command.problem, c.problem);
    // The finished message is checked too, with its prefix and hint around the problem; an empty
    // result means nothing unprintable was found.
    EXPECT_EQ(test::first_unprintable(usage_error_text(command.problem)), "");
  }
}

// The comparison is exact, so both line ends count.
TEST(CommandLineTexts, UsageErrorIsTheProblemAndAHint) {
  EXPECT_EQ(usage_error_text("unrecognized option '--x'"),
            "tibrask: unrecognized option '--x'\nTry 'tibrask --help' for more information.\n");
}

// The GNU form: name and version, copyright, licence, no warranty.
TEST(CommandLineTexts, VersionIsTheGnuFormWithTheCopyrightAndLicence) {
  // The adjacent literals join into one pattern. Each free part is [^\n], so it cannot run over
  // into the next line, and the year may be followed by more years or a range, as in "2019,
  // 2021-2023 Name".
  const std::regex form(
      "tibrask [0-9]+\\.[0-9]+\\.[0-9]+\n"
      "Copyright \\(C\\) 20[0-9][0-9]([-, 0-9]*)? [^\n]+\n"
      "License MIT[^\n]*\n"
      "This is free software: you are free to change and redistribute it\\.\n"
      "There is NO WARRANTY, to the extent permitted by law\\.\n");
  // regex_match has to cover the whole text, so an extra line before or after these five fails.
  EXPECT_TRUE(std::regex_match(version_text(), form)) << version_text();
}

// The help names every option and the list's escapes, so that a reader can
// write a name list from it alone.
TEST(CommandLineTexts, HelpNamesTheOptionsAndTheEscapes) {
  const std::string help(help_text());
  // The doubled backslashes are C++ escapes: the help is searched for \xNN and for two
  // backslashes, just as a list file spells them.
  for (const char* part : {"--list", "--apply FILE", "-n, --dry-run", "--defaults", "--help",
                           "-V, --version", "\\xNN", "00-1F, 7F and FF", "\\\\", "Exit status"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // Its last line says where the rest is.
  ASSERT_EQ(help.back(), '\n');
  // The search starts at size() - 2 to step over the final line feed and stops at the one before
  // it. For "a\nb\n", of size 4, it starts at 2, finds 1, and the last line is "b\n" from index 2.
  // The assertion above must come first, as this counts on that final line feed.
  const std::string last = help.substr(help.rfind('\n', help.size() - 2) + 1);
  EXPECT_TRUE(last.starts_with("Documentation: ")) << last;
  EXPECT_NE(last.find("README"), std::string::npos) << last;
}

// Each option in the table is read by its long name, any prefix that names
// only it, and its short name, and --help lists it under the names it is
// read by.
TEST(CommandLineTexts, EveryOptionInTheTableIsReadAndListed) {
  const std::string help(help_text());
  // Reading the parser's own table ties the two checks together: an option must be both accepted
  // and listed in the help.
  for (const OptionDefinition& option : kOptions) {
    const std::string name = "--" + std::string(option.long_name);
    SCOPED_TRACE(name);
    // Tries "--list" and "--lis", for instance. A new option whose name shares all but the last
    // letter of another's would make the short form ambiguous and fail here.
    std::vector<std::string> forms = {name, name.substr(0, name.size() - 1)};
    // The braces make a string of the two characters; parentheses would take '-' as a repeat
    // count.
    if (option.short_name != '\0') forms.push_back(std::string{'-', option.short_name});
    for (const std::string& form : forms) {
      std::vector<std::string> arguments = {form};
      // An option that needs an argument is a usage error without one, whatever its spelling, so
      // it gets a file name.
      if (!option.argument.empty()) arguments.push_back("names.txt");
      // --dry-run alone is a usage error of its own, not an unknown option.
      if (option.id == OptionId::kDryRun) arguments = {"--apply", "a", form};
      const Command command = parse_command_line(arguments);
      // Asks only that the form is accepted; which action it gives is left to kParseCases.
      EXPECT_NE(command.action, Action::kUsageError) << form << ": " << command.problem;
    }
    // The line feed in front ties the match to the start of a line, so a mention of the option
    // within other text does not count as its entry.
    const std::string listed = "\n" + option_names(option, has_system_help_option());
    const std::size_t at = help.find(listed);
    // Stops the test here, because the next check uses the position as an index.
    ASSERT_NE(at, std::string::npos) << help;
    // The names must end where the match ends, or an entry beginning "--lists" would pass for
    // "--list". At the very end of the text the index reads the string's closing null, which fails
    // the check without leaving the string.
    EXPECT_TRUE(help[at + listed.size()] == ' ' || help[at + listed.size()] == '\n') << help;
  }
}

}  // namespace
}  // namespace tibrask
