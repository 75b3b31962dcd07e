// The command line on Unix knows no /? or -?: "/?" is a path, "-?" an
// unknown option.
#include <gtest/gtest.h>

#include <string>

#include "app/command_line.hpp"

namespace tibrask {
namespace {

using Action = Command::Action;

TEST(ParseCommandLine, SlashQuestionMarkIsAPathOnUnix) {
  const Command slash = parse_command_line({"/?"});
  EXPECT_EQ(slash.action, Action::kMenu);
  EXPECT_EQ(slash.path, "/?");
  const Command dash = parse_command_line({"-?"});
  EXPECT_EQ(dash.action, Action::kUsageError);
  EXPECT_EQ(dash.problem, "invalid option -- '?'");
}

TEST(CommandLineTexts, HelpListsOnlyTheGnuHelpOptionsOnUnix) {
  const std::string help(help_text());
  EXPECT_NE(help.find("\n  -h, --help        show this help and exit\n"), std::string::npos)
      << help;
  EXPECT_EQ(help.find("/?"), std::string::npos) << help;
  EXPECT_NE(help.find(" or no terminal for the menu "), std::string::npos) << help;
}

}  // namespace
}  // namespace tibrask
