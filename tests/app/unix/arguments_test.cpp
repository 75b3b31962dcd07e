// The command line on Unix knows no /? or -?: "/?" is a path, "-?" an
// unknown option.
#include <gtest/gtest.h>

#include <string>

#include "app/arguments.hpp"

namespace tibrask {
namespace {

using Action = Command::Action;

TEST(ParseCommandLine, SlashQuestionMarkIsAPathOnUnix) {
  const Command slash = parse_command_line({"/?"});
  EXPECT_EQ(slash.action, Action::kMenu);
  EXPECT_EQ(slash.path, "/?");
  const Command dash = parse_command_line({"-?"});
  EXPECT_EQ(dash.action, Action::kUsageError);
  EXPECT_EQ(dash.problem, "unknown option '-?'");
}

}  // namespace
}  // namespace tibrask
