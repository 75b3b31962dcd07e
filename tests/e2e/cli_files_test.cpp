// The command line where elma.res is missing, on both programs: run
// without a terminal, with the streams captured. Built a second time for
// tibrask.exe under wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/cli_run.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;

// --list and --apply, the names from a file or from standard input, where
// there is no elma.res: the error names it, status 1, and no file is made.
TEST(CliFiles, ListAndApplyCreateNoFile) {
  TempDir names;
  test::write_file_text(names.file("names.txt"), "07. Sky High\n");
  const std::vector<std::string> kCommands[] = {
      {"--list"},
      {"--apply", names.file("names.txt")},
      {"--apply", "-"},
  };
  for (const auto& command : kCommands) {
    SCOPED_TRACE(command.back());
    TempDir dir;
    const CliRun run = run_cli(command, dir.path(), "07. Sky High\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tibrask: elma.res: No such file or directory\n");
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a file was made";
  }
}

}  // namespace
}  // namespace tibrask::e2e
