// The real program's --dry-run and --defaults, and what its messages write
// when they quote text from outside: run without a terminal, with the
// streams captured. Built a second time for tibrask.exe under wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "table/sample.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/support/files.hpp"
#include "tests/support/printable_check.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;
using test::read_file_bytes;
using test::read_file_text;
using test::write_file_bytes;
using test::write_file_text;

#ifdef TIBRASK_WINE
constexpr bool kUnderWine = true;
#else
constexpr bool kUnderWine = false;
#endif

// A folder with a sample elma.res, a folder "game" holding another, and
// two name lists, names.txt (good) and bad.txt (a bad line); every file
// last written long ago.
struct OptionsDir {
  TempDir dir;
  std::vector<std::uint8_t> sample = make_sample(SampleOptions{});
  fs::file_time_type written;

  OptionsDir() {
    write_file_bytes(dir.file("elma.res"), sample);
    fs::create_directory(dir.file("game"));
    write_file_bytes(dir.file("game/elma.res"), sample);
    write_file_text(dir.file("names.txt"), "07. Sky\n");
    write_file_text(dir.file("bad.txt"), "07. Sky\n99. No\n");
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const char* name : {"elma.res", "game/elma.res", "names.txt", "bad.txt"}) {
      fs::last_write_time(dir.file(name), long_ago);
    }
    // As the file system keeps it, which may be coarser than what was set.
    written = fs::last_write_time(dir.file("elma.res"));
  }
  // Everything in the folder, sorted; each file with a digest of its bytes
  // and whether it still has its old modification time.
  std::vector<std::string> state() const {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      std::string line = fs::relative(entry.path(), dir.path()).generic_string();
      if (entry.is_regular_file()) {
        const std::string bytes = read_file_text(entry.path());
        line += " " + std::to_string(bytes.size()) + " bytes, digest " +
                std::to_string(std::hash<std::string>{}(bytes)) +
                (entry.last_write_time() == written ? ", old" : ", new");
      }
      entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }
};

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

// A message that quotes outside text: the text and what standard error
// shows. Names that Windows cannot hold, and bytes that are not UTF-8 (a
// Windows command line is UTF-16), are tried on Unix alone.
struct MessageCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string input;
  int status;
  std::string err;
  bool unix_only = false;
};

const MessageCase kMessageCases[] = {
    {"ESC in a PATH",
     {"--list", "no\x1B[31mthere"},
     "",
     1,
     "tibrask: no\\x1B[31mthere: No such file or directory\n"},
    {"a C1 control in a PATH",
     {"--list", "x\xC2\x9B[2J"},
     "",
     1,
     "tibrask: xU+009B[2J: No such file or directory\n"},
    {"DEL in a list file's name",
     {"--apply", "a\x7F.txt"},
     "",
     1,
     "tibrask: a\\x7F.txt: No such file or directory\n"},
    {"a C1 control in a list line",
     {"--apply", "-"},
     "01. x\xC2\x9Bx\n",
     1,
     "tibrask: standard input:1: control character U+009B is not in code page 437 (column 6)\n"
     "tibrask: standard input: 1 bad line; nothing written\n"},
    {"BEL in a list line",
     {"--apply", "-", "-n"},
     "01. a\x07\n",
     1,
     "tibrask: standard input:1: control character U+0007 in the name; write the byte as \\x07 "
     "(column 6)\ntibrask: standard input: 1 bad line; nothing written\n"},
    {"DEL in a list line",
     {"--apply", "-"},
     "01. a\x7F\n",
     1,
     "tibrask: standard input:1: control character U+007F in the name; write the byte as \\x7F "
     "(column 6)\ntibrask: standard input: 1 bad line; nothing written\n"},
    {"ESC in an unknown option",
     {"--x\x1B[2J"},
     "",
     2,
     std::string("tibrask: unknown option '--x\\x1B[2J'\n") + kUsageHint},
    {"a C1 control as a short option",
     {"-\xC2\x9B"},
     "",
     2,
     std::string("tibrask: unknown option '-U+009B'\n") + kUsageHint},
    {"BEL in an argument too many",
     {"a", "b\x07"},
     "",
     2,
     std::string("tibrask: too many arguments at 'b\\x07'\n") + kUsageHint},
    {"a PATH that is not UTF-8",
     {"--list", "bad\xFF\xFE.res"},
     "",
     1,
     "tibrask: bad\\xFF\\xFE.res: No such file or directory\n",
     true},
    {"an option that is not UTF-8",
     {"--\xFF"},
     "",
     2,
     std::string("tibrask: unknown option '--\\xFF'\n") + kUsageHint,
     true},
    {"a folder named with ESC, its elma.res joined",
     {"--list", "dir\x1B[31m"},
     "",
     1,
     "tibrask: dir\\x1B[31m/elma.res: No such file or directory\n",
     true},
    {"a list file named with controls, in each of its messages",
     {"--apply", "list\x1B]0;x\x07.txt"},
     "",
     1,
     "tibrask: list\\x1B]0;x\\x07.txt:1: no entry 99; the entries are 01 to 55\n"
     "tibrask: list\\x1B]0;x\\x07.txt: 1 bad line; nothing written\n",
     true},
};

// No message writes a control character (C0 other than the line end, DEL,
// C1) or a byte outside UTF-8: each shows as text instead.
TEST(CliMessages, NeverWriteControlCharacters) {
  for (const MessageCase& c : kMessageCases) {
    if (kUnderWine && c.unix_only) continue;
    SCOPED_TRACE(c.what);
    OptionsDir dir;
    if (!kUnderWine) {
      fs::create_directory(dir.dir.file("dir\x1B[31m"));
      write_file_text(dir.dir.file("list\x1B]0;x\x07.txt"), "99. Nowhere\n");
    }
    const CliRun run = run_cli(c.arguments, dir.dir.path(), c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err) << test::first_unprintable(run.err);
    EXPECT_EQ(test::first_unprintable(run.err), "");
  }
}

}  // namespace
}  // namespace tibrask::e2e
