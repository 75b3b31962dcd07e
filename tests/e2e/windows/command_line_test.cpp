// The Windows program's command line as Windows users meet it, under wine:
// name lists in UTF-16; /? and -?; a quoted folder ending in a backslash;
// drive-relative paths; paths of over 300 characters. wine maps the root of
// the Unix file system as drive Z:.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/windows/line_ends.hpp"
#include "tests/e2e/windows/sample_list.hpp"
#include "tests/e2e/wine.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;
using test::write_file_bytes;
using test::write_file_text;

// Windows PowerShell 5.1's "echo '07. X' > u16.txt" writes UTF-16 little
// endian with its mark and CRLF.
const std::string kUtf16Mark = "\xFF\xFE";
const std::string kUtf16List(
    "0\x00"
    "7\x00.\x00 \x00X\x00\r\x00\n\x00",
    14);

// A folder for one case: a sample elma.res, the same in "sp dir" and in
// "game", and lists in UTF-16 as Windows tools save them.
struct WindowsCaseDir {
  SampleDir sample;
  WindowsCaseDir() {
    for (const char* folder : {"sp dir", "game"}) {
      fs::create_directory(sample.dir.file(folder));
      write_file_bytes(sample.dir.file(folder) + "/elma.res", sample.bytes);
    }
    write_file_text(sample.dir.file("powershell.txt"), kUtf16Mark + kUtf16List);
    write_file_text(sample.dir.file("unmarked.txt"), kUtf16List);
    // Notepad's "Unicode big endian", ending in half a surrogate pair.
    write_file_text(sample.dir.file("broken.txt"), std::string("\xFE\xFF\x00"
                                                               "0\x00"
                                                               "8\x00.\x00 \xD8\x3D\x00\n",
                                                               14));
  }
  std::string path() const { return sample.dir.path(); }
};

struct WindowsCliCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string input;
  int status;
  std::string out;
  std::string err;
  std::vector<std::pair<int, std::string>> names = {};  // the fields expected to change in elma.res
};

TEST(WindowsCommandLine, WindowsHabitsWork) {
  const std::string help = run_cli({"--help"}, ".").out;
  ASSERT_NE(help.find("Usage: tibrask [PATH]"), std::string::npos) << help;
  EXPECT_NE(help.find("\n  -h, /?, -?, --help\n                    show this help"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find(" or no console for the menu "), std::string::npos) << help;
  const std::string no_utf16_mark =
      "tibrask: unmarked.txt:1: this looks like UTF-16 text without a byte-order mark; save the "
      "list as UTF-8 (or as UTF-16 with the mark)\n"
      "tibrask: unmarked.txt: 1 bad line; nothing written\n";
  const WindowsCliCase kCases[] = {
      {"/? is the help", {"/?"}, "", 0, help, ""},
      {"-? is the help", {"-?"}, "", 0, help, ""},
      {"after an option too", {"--list", "/?"}, "", 0, help, ""},
      {"but not after --", {"--", "/?"}, "", 1, "", "tibrask: /?: No such file or directory\n"},
      {"options after PATH", {"elma.res", "--list"}, "", 0, sample_list(), ""},
      {"a long option shortened", {"--lis", "elma.res"}, "", 0, sample_list(), ""},
      {"an ambiguous one",
       {"--d", "elma.res"},
       "",
       2,
       "",
       std::string(
           "tibrask: option '--d' is ambiguous; possibilities: '--dry-run' '--defaults'\n") +
           kUsageHint},
      // "sp dir\" on a command line arrives as sp dir" by the argument rules.
      {"a trailing quote is a backslash", {"--list", "sp dir\""}, "", 0, sample_list(), ""},
      {"a trailing quote on a missing folder",
       {"--list", "nowhere\""},
       "",
       1,
       "",
       "tibrask: nowhere\\: No such file or directory\n"},
      {"Z: is the current folder of drive Z:", {"--list", "Z:"}, "", 0, sample_list(), ""},
      {"Z:name is a name in it", {"--list", "Z:game"}, "", 0, sample_list(), ""},
      {"Z:elma.res", {"--list", "Z:elma.res"}, "", 0, sample_list(), ""},
      {"a missing Z:name",
       {"--list", "Z:missing.res"},
       "",
       1,
       "",
       "tibrask: Z:missing.res: No such file or directory\n"},
      {"--apply on Z:",
       {"--apply", "-", "Z:"},
       "07. Sky\n",
       0,
       "07. Hi Flyer -> Sky\n",
       "",
       {{7, "Sky"}}},
      {"a list from Z:name",
       {"--apply", "Z:powershell.txt"},
       "",
       0,
       "07. Hi Flyer -> X\n",
       "",
       {{7, "X"}}},
      {"a UTF-16 list as PowerShell writes it",
       {"--apply", "powershell.txt"},
       "",
       0,
       "07. Hi Flyer -> X\n",
       "",
       {{7, "X"}}},
      {"the same on standard input",
       {"--apply", "-"},
       kUtf16Mark + kUtf16List,
       0,
       "07. Hi Flyer -> X\n",
       "",
       {{7, "X"}}},
      {"UTF-16 without its mark", {"--apply", "unmarked.txt"}, "", 1, "", no_utf16_mark},
      {"UTF-16 that is not valid",
       {"--apply", "broken.txt"},
       "",
       1,
       "",
       "tibrask: broken.txt:1: not valid UTF-16 at column 5: unpaired surrogate D83D\n"
       "tibrask: broken.txt: 1 bad line; nothing written\n"},
  };
  for (const WindowsCliCase& c : kCases) {
    SCOPED_TRACE(c.what);
    WindowsCaseDir dir;
    const CliRun run = run_cli(c.arguments, dir.path(), c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(dir.sample.file_is(renamed(dir.sample.options, c.names)));
    EXPECT_EQ(read_file_bytes(dir.sample.dir.file("sp dir/elma.res")), dir.sample.bytes);
  }
}

// The way a quoted folder ending in a backslash really comes: typed in a
// batch file run by cmd, "sp dir\" is that folder, for --list and --apply.
TEST(WindowsCommandLine, AQuotedFolderEndingInABackslashInABatchFile) {
  WindowsCaseDir dir;
  write_file_text(dir.sample.dir.file("names.txt"), "07. Sky\r\n");
  const std::string exe = windows_path(kProgram);
  write_file_text(dir.sample.dir.file("list.bat"), "@\"" + exe +
                                                       "\" --list \"sp dir\\\"\r\n"
                                                       "@\"" +
                                                       exe +
                                                       "\" --apply names.txt \"sp dir\\\"\r\n");
  const CliRun run =
      test::run_command({kWine, "cmd", "/c", "list.bat"}, dir.path(), {.env = wine_environment()});
  EXPECT_EQ(unix_lines(run.out), sample_list() + "07. Hi Flyer -> Sky\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file_bytes(dir.sample.dir.file("sp dir/elma.res")),
            dir.sample.with_name(7, "Sky"));
  EXPECT_TRUE(dir.sample.file_is(dir.sample.bytes));
}

// The arguments after such a folder stay whole: options, a list FILE and a
// redirection, in a batch file run by cmd. Before, the quote left open by
// "sp dir\" took them all into the path.
TEST(WindowsCommandLine, ArgumentsAfterAQuotedFolderEndingInABackslash) {
  WindowsCaseDir dir;
  write_file_text(dir.sample.dir.file("ren.txt"), "07. Sky\r\n");
  const std::string exe = "@\"" + windows_path(kProgram) + "\" ";
  write_file_text(dir.sample.dir.file("after.bat"),
                  exe + "\"sp dir\\\" --list > a.txt\r\n" +          // "sp dir\" --list > a.txt
                      exe + "\"sp dir\\\" -n --apply ren.txt\r\n" +  // a dry run
                      exe + "\"sp dir\\\"\t--apply ren.txt\r\n" +    // after a tab
                      exe + "\"sp dir\\\" \"game\\\"\r\n");          // two folders
  const CliRun run =
      test::run_command({kWine, "cmd", "/c", "after.bat"}, dir.path(), {.env = wine_environment()});
  EXPECT_EQ(unix_lines(test::read_file_text(dir.sample.dir.file("a.txt"))), sample_list());
  EXPECT_EQ(unix_lines(run.out), "07. Hi Flyer -> Sky\n07. Hi Flyer -> Sky\n");
  EXPECT_EQ(unix_lines(run.err),
            std::string("tibrask: too many arguments at 'game\"'\n") + kUsageHint);
  EXPECT_EQ(read_file_bytes(dir.sample.dir.file("sp dir/elma.res")),
            dir.sample.with_name(7, "Sky"));
  EXPECT_EQ(read_file_bytes(dir.sample.dir.file("game/elma.res")), dir.sample.bytes);
  EXPECT_TRUE(dir.sample.file_is(dir.sample.bytes));
}

// A folder path of over 300 characters, given absolute: listed, applied and
// saved through; a missing file there is reported as any other.
TEST(WindowsLongPath, AFileBehindOver300CharactersIsListedAndSaved) {
  SampleDir sample;
  std::string folder = sample.dir.path();
  for (char letter : {'a', 'b', 'c', 'd', 'e', 'f'}) folder += "/" + std::string(50, letter);
  fs::create_directories(folder);
  write_file_bytes(folder + "/elma.res", sample.bytes);
  const std::string long_folder = windows_path(folder);
  ASSERT_GT(long_folder.size(), 300u);

  const CliRun list = run_cli({"--list", long_folder}, sample.dir.path());
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, sample_list());
  EXPECT_EQ(list.err, "");
  const CliRun apply =
      run_cli({"--apply", "-", long_folder + "\\elma.res"}, sample.dir.path(), "07. Sky\n");
  EXPECT_EQ(apply.status, 0);
  EXPECT_EQ(apply.out, "07. Hi Flyer -> Sky\n");
  EXPECT_EQ(apply.err, "");
  EXPECT_EQ(read_file_bytes(folder + "/elma.res"), sample.with_name(7, "Sky"));
  const CliRun missing = run_cli({"--list", long_folder + "\\none.res"}, sample.dir.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "tibrask: " + long_folder + "\\none.res: No such file or directory\n");
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

}  // namespace
}  // namespace tibrask::e2e