// The command line where elma.res is missing, and with a PATH that is no
// regular file, on both programs: run without a terminal, with the streams
// captured. Built a second time for tibrask.exe under wine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/cli_run.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// A PATH that is no regular file (for Unix a FIFO or a device, for Windows
// a device name) is refused at once with one line, by --list, --apply and
// its dry run (before, reading it hung the program), and by the menu before
// it looks for a console (before, the Windows program took a device name
// for a file).
TEST(CliFiles, AFifoOrADeviceAsPathIsRefusedAtOnce) {
  struct Case {
    std::string path;
    std::string kind;
  };
#ifdef TIBRASK_WINE
  const Case kCases[] = {
      {"CON", "a device"}, {"COM1", "a device"},        {"aux", "a device"},
      {"NUL", "a device"}, {"\\\\.\\COM1", "a device"},
  };
#else
  const Case kCases[] = {
      {"fifo", "a FIFO"},
      {"/dev/zero", "a character device"},
  };
#endif
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  test::write_file_text(dir.file("names.txt"), "07. Sky\n");
  for (const Case& c : kCases) {
    for (const std::vector<std::string>& command : {std::vector<std::string>{"--list", c.path},
                                                    {"--apply", "names.txt", c.path},
                                                    {"--apply", "names.txt", "--dry-run", c.path},
                                                    {c.path}}) {
      SCOPED_TRACE((command.size() == 1 ? "the menu" : command.front()) + " " + c.path);
      const auto run = start_cli(command, dir.path());
      const std::optional<int> status = run->wait_for(20s);
      ASSERT_TRUE(status) << "still waiting on " << c.path;
      EXPECT_EQ(*status, 1);
      EXPECT_EQ(cli_lines(run->err()),
                "tibrask: " + c.path + ": Not a regular file (" + c.kind + ")\n");
      EXPECT_EQ(run->out(), "");
    }
  }
}

}  // namespace
}  // namespace tibrask::e2e
