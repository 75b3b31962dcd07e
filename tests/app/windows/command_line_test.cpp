// The command line's Windows habit: /? and -? ask for the help, where an
// option may stand.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace tibrask {
namespace {

using Action = Command::Action;

TEST(ParseCommandLine, SlashQuestionMarkIsTheHelpOnWindows) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::optional<std::string> path = std::nullopt;
    std::string problem = "";  // a part of the usage error's problem
  };
  const Case kCases[] = {
      {{"/?"}, Action::kHelp},
      {{"-?"}, Action::kHelp},
      {{"--list", "/?"}, Action::kHelp},
      {{"/?", "--bogus"}, Action::kHelp},  // it acts when read, as --help does
      {{"--", "/?"}, Action::kMenu, "/?"},
      {{"game", "/?"}, Action::kHelp},  // after PATH too, as every option
      {{"/h"}, Action::kMenu, "/h"},
      {{"-?x"}, Action::kUsageError, std::nullopt, "invalid option -- '?'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Command command = parse_command_line(c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.path, c.path);
    EXPECT_NE(command.problem.find(c.problem), std::string::npos) << command.problem;
  }
}

TEST(CommandLineTexts, HelpListsSlashAndDashQuestionMarkOnWindows) {
  const std::string help(help_text());
  EXPECT_NE(help.find("\n  -h, /?, -?, --help\n                    show this help and exit\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find(" or no console for the menu "), std::string::npos) << help;
  EXPECT_EQ(help.find("terminal"), std::string::npos) << help;
}

}  // namespace
}  // namespace tibrask
