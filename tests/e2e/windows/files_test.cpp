// tibrask.exe under wine, as Windows users meet it: a quoted folder before a
// redirection in a batch file (device names refused: cli_files_test.cpp).
// wine maps
// the root of the Unix file system as drive Z:. (A list typed on the
// console cannot be ended here: wine's console drops the Ctrl+Z from the
// line that ReadConsoleW returns, so where typed text ends is tested on
// typed_text_end alone.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "table/name_table.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program_under_test.hpp"
#include "tests/e2e/windows/line_ends.hpp"
#include "tests/e2e/wine.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;
using test::read_file_bytes;
using test::write_file_text;

// cmd leaves the blank before "> names.txt" in the command line, inside the
// quotes that "My Levels\" leaves open: the folder is still found, for
// --list and --apply. Before, the program got My Levels" with a blank.
TEST(WindowsFiles, AQuotedFolderBeforeARedirectionInABatchFile) {
  TempDir dir;
  fs::create_directory(dir.file("My Levels"));
  const SampleOptions options;
  write_sample(dir.file("My Levels/elma.res"), options);
  write_file_text(dir.file("sky.txt"), "07. Sky\r\n");
  const std::string exe = windows_path(kProgram);
  write_file_text(dir.file("run.bat"), "@\"" + exe +
                                           "\" --list \"My Levels\\\" > names.txt\r\n"
                                           "@\"" +
                                           exe +
                                           "\" --apply sky.txt \"My Levels\\\" > applied.txt\r\n");
  const CliRun run =
      test::run_command({kWine, "cmd", "/c", "run.bat"}, dir.path(), {.env = wine_environment()});
  EXPECT_EQ(run.err, "");
  const std::string names = test::read_file_text(dir.file("names.txt"));
  EXPECT_EQ(names.substr(0, 13), "01. Warm Up\r\n") << names;
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), kEntryCount);
  EXPECT_EQ(test::read_file_text(dir.file("applied.txt")), "07. Hi Flyer -> Sky\r\n");
  EXPECT_EQ(read_file_bytes(dir.file("My Levels/elma.res")), renamed(options, {{7, "Sky"}}));
}

// A device name as PATH ends the menu as a missing PATH does: one line on
// standard error and status 1, before the console is touched. Before, the
// menu took the name for a file and showed the failure report under the
// title.
TEST(WindowsFiles, ADeviceNameAsPathIsRefusedBeforeTheMenu) {
  for (const char* path : {"CON", "nul.txt", "\\\\.\\COM1"}) {
    SCOPED_TRACE(path);
    TempDir dir;
    PtyOptions options = program_under_test().options(dir);
    options.argv.push_back(path);
    options.capture_stderr = true;
    PtyTerminal term(options);
    EXPECT_TRUE(refused_to_start(term));
    EXPECT_EQ(unix_lines(term.stderr_text()),
              "tibrask: " + std::string(path) + ": Not a regular file (a device)\n");
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

}  // namespace
}  // namespace tibrask::e2e
