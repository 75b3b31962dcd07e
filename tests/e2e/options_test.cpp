// The real program's --dry-run and --defaults: run without a terminal,
// with the streams captured. Built a second time for tibrask.exe under wine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "table/sample.hpp"
#include "tests/e2e/cli_folders.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;
using test::read_file_bytes;

// A run of --dry-run or --defaults: what it prints. None of them may
// create, change or touch a file.
struct OptionCase {
  std::vector<std::string> arguments;
  std::string input;
  int status;
  std::string out;
  std::string err;
};

const OptionCase kOptionCases[] = {
    // -n or --dry-run, before or after --apply: the change --apply would make.
    {{"--apply", "-", "--dry-run"}, "07. Sky\n", 0, "07. Hi Flyer -> Sky\n", ""},
    {{"-n", "--apply", "-"}, "07. Sky\n", 0, "07. Hi Flyer -> Sky\n", ""},
    {{"--apply", "-", "-n", "game"}, "07. Sky\n", 0, "07. Hi Flyer -> Sky\n", ""},
    {{"--dry-run", "--apply=names.txt", "game/elma.res"}, "", 0, "07. Hi Flyer -> Sky\n", ""},
    {{"--apply", "-", "-n"},
     "08. Tiger\n",
     0,
     "08. Tag -> Tig\n",
     "tibrask: standard input:1: warning: 08. name longer than its field of 3 characters, cut to "
     "\"Tig\"\n"},
    // Bad lines fail the dry run as they fail --apply.
    {{"-n", "--apply", "bad.txt"},
     "",
     1,
     "",
     "tibrask: bad.txt:2: no entry 99; the entries are 01 to 55\n"
     "tibrask: bad.txt: 1 bad line; nothing written\n"},
    {{"--apply", "-", "--dry-run"},
     "07. Sky\n07. Again\n",
     1,
     "",
     "tibrask: standard input:2: entry 07 is listed again (first on line 1)\n"
     "tibrask: standard input: 1 bad line; nothing written\n"},
    // Either option where it does not belong is bad usage.
    {{"--dry-run"},
     "",
     2,
     "",
     std::string("tibrask: option '--dry-run' (-n) goes only with '--apply'\n") + kUsageHint},
    {{"-n", "--list"},
     "",
     2,
     "",
     std::string("tibrask: option '--dry-run' (-n) goes only with '--apply'\n") + kUsageHint},
    {{"--defaults", "game"},
     "",
     2,
     "",
     std::string("tibrask: option '--defaults' takes no PATH\n") + kUsageHint},
    {{"--defaults", "--apply", "-"},
     "",
     2,
     "",
     std::string("tibrask: options '--defaults' and '--apply' cannot be used together\n") +
         kUsageHint},
};

TEST(CliOptions, DryRunAndDefaultsPrintAndTouchNoFile) {
  for (const OptionCase& c : kOptionCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + " input " +
                 ::testing::PrintToString(c.input));
    OptionsDir dir;
    const std::vector<std::string> before = dir.state();
    const CliRun run = run_cli(c.arguments, dir.dir.path(), c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(dir.state(), before);
  }
}

// The dry run's file keeps its bytes and its modification time; the same
// command without -n changes both, so the check can tell.
TEST(CliOptions, DryRunKeepsTheModificationTimeThatApplyChanges) {
  OptionsDir dir;
  const CliRun dry = run_cli({"-n", "--apply", "names.txt"}, dir.dir.path());
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "07. Hi Flyer -> Sky\n");
  EXPECT_EQ(read_file_bytes(dir.dir.file("elma.res")), dir.sample);
  EXPECT_EQ(fs::last_write_time(dir.dir.file("elma.res")), dir.written);

  const CliRun applied = run_cli({"--apply", "names.txt"}, dir.dir.path());
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(applied.out, dry.out);
  EXPECT_NE(read_file_bytes(dir.dir.file("elma.res")), dir.sample);
  EXPECT_NE(fs::last_write_time(dir.dir.file("elma.res")), dir.written);
}

// A dry run without PATH on a folder with no elma.res creates none.
TEST(CliOptions, DryRunCreatesNoFile) {
  TempDir dir;
  const CliRun run = run_cli({"--apply", "-", "-n"}, dir.path(), "07. Sky\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tibrask: elma.res: No such file or directory\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// --defaults needs no file: in an empty folder it prints what --list
// prints for a fresh sample, and creates nothing. Applied to a renamed
// file, it puts back every name, byte for byte.
TEST(CliOptions, DefaultsAppliedBackRestoresTheNames) {
  TempDir empty;
  const CliRun defaults = run_cli({"--defaults"}, empty.path());
  EXPECT_EQ(defaults.status, 0);
  EXPECT_EQ(defaults.err, "");
  EXPECT_TRUE(fs::is_empty(empty.path()));

  OptionsDir dir;
  const CliRun listed = run_cli({"--list"}, dir.dir.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(defaults.out, listed.out);

  const CliRun renamed =
      run_cli({"--apply", "-", "game"}, dir.dir.path(), "01. One\n30. \\x1B\\\\\n55. Last\n");
  ASSERT_EQ(renamed.status, 0) << renamed.err;
  ASSERT_NE(read_file_bytes(dir.dir.file("game/elma.res")), dir.sample);
  const CliRun restored = run_cli({"--apply", "-", "game"}, dir.dir.path(), defaults.out);
  EXPECT_EQ(restored.status, 0);
  EXPECT_EQ(restored.out, "01. One -> Warm Up\n30. \\x1B\\\\ -> Pipe\n55. Last -> More Levels\n");
  EXPECT_EQ(restored.err, "");
  EXPECT_EQ(read_file_bytes(dir.dir.file("game/elma.res")), dir.sample);
}

}  // namespace
}  // namespace tibrask::e2e
