// tibrask.exe under wine, as Windows users meet it: a quoted folder before a
// redirection in a batch file, and device names refused at once. wine maps
// the root of the Unix file system as drive Z:. (A list typed on the
// console cannot be ended here: wine's console drops the Ctrl+Z from the
// line that ReadConsoleW returns, so where typed text ends is tested on
// typed_text_end alone.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "table/name_table.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/windows/line_ends.hpp"
#include "tests/e2e/wine.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file_bytes;
using test::write_file_text;

// The Windows path of a Unix one: wine's drive Z: is the root.
std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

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

// Device names as PATH are refused at once with one line, by --list and
// --apply: before, --list COM1 or AUX hung reading the device.
TEST(WindowsFiles, DeviceNamesAsPathAreRefusedAtOnce) {
  TempDir dir;
  write_file_text(dir.file("sky.txt"), "07. Sky\r\n");
  for (const char* device : {"CON", "COM1", "aux", "NUL", "\\\\.\\COM1"}) {
    for (const bool apply : {false, true}) {
      SCOPED_TRACE(std::string(device) + (apply ? ", --apply" : ", --list"));
      std::vector<std::string> argv = {kWine, kProgram};
      if (apply) {
        argv.insert(argv.end(), {"--apply", "sky.txt", device});
      } else {
        argv.insert(argv.end(), {"--list", device});
      }
      std::vector<std::string> env = wine_environment();
      env.push_back("TERM");
      test::BackgroundRun run(argv, dir.path(), {.env = env});
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      while (run.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
      }
      ASSERT_FALSE(run.running()) << "still waiting on " << device;
      EXPECT_EQ(run.wait(), 1);
      EXPECT_EQ(unix_lines(run.err()),
                "tibrask: " + std::string(device) + ": Not a regular file (a device)\n");
      EXPECT_EQ(run.out(), "");
    }
  }
}

}  // namespace
}  // namespace tibrask::e2e
