// The list FILE of tibrask.exe under wine: a device named as one (COM1,
// AUX, NUL, \\.\...) is refused at once, as it is as PATH, and the file is
// left alone; before, the device was opened and read.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

TEST(WindowsListFile, DeviceNamesAreRefusedAtOnce) {
  SampleDir sample;
  for (const char* device : {"COM1", "aux", "NUL", "lpt1.txt", "\\\\.\\COM1"}) {
    for (const bool dry_run : {false, true}) {
      SCOPED_TRACE(std::string(device) + (dry_run ? ", --dry-run" : ""));
      std::vector<std::string> arguments = {"--apply", device};
      if (dry_run) arguments.emplace_back("--dry-run");
      const auto run = start_cli(arguments, sample.dir.path());
      // The end of the run is the event; a device read would never end.
      const std::optional<int> status = run->wait_for(20s);
      ASSERT_TRUE(status) << "still reading " << device;
      EXPECT_EQ(*status, 1);
      EXPECT_EQ(cli_lines(run->err()),
                "tibrask: " + std::string(device) + ": Not a regular file (a device)\n");
      EXPECT_EQ(run->out(), "");
    }
  }
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

}  // namespace
}  // namespace tibrask::e2e
