// The Windows program's text under wine: on a console it shows its
// characters whatever the code page, and redirected it stays the UTF-8
// bytes of Unix, its lines ended by CR LF.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/windows/both_programs.hpp"
#include "tests/e2e/windows/line_ends.hpp"
#include "tests/e2e/windows/sample_list.hpp"
#include "tests/e2e/wine.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

using test::read_file_bytes;
using test::read_file_text;
using test::write_file_bytes;
using test::write_file_text;

// Ç é ░: bytes 0x80 0x82 0xB0 in the file, three glyphs beyond ASCII.
constexpr const char* kGlyphBytes = "\x80\x82\xB0";
constexpr const char* kGlyphs = "\xC3\x87\xC3\xA9\xE2\x96\x91";

// Runs tibrask.exe with arguments in dir in a pseudo-terminal of 60 rows,
// its output streams on wine's console, and waits for it to end; the
// terminal shows what the console showed.
std::unique_ptr<PtyTerminal> run_on_console(const std::vector<std::string>& arguments,
                                            const std::string& dir) {
  PtyOptions options;
  options.argv = {kWine, kProgram};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.directory = dir;
  options.extra_env = wine_environment();
  options.rows = 60;
  auto term = std::make_unique<PtyTerminal>(options);
  const auto status = term->wait_exit(std::chrono::seconds(20));
  EXPECT_TRUE(status && !status->signaled) << describe(status);
  return term;
}

// On the console, the text is written as characters: whatever the
// console's code page, the glyphs show as themselves, in the list, in the
// report of --apply, in a message naming a path and in the help.
TEST(WindowsConsole, TextShowsItsCharacters) {
  SampleDir sample;
  write_file_bytes(sample.dir.file("elma.res"), sample.with_name(7, kGlyphBytes));
  const auto list = run_on_console({"--list"}, sample.dir.path());
  EXPECT_TRUE(list->screen_contains(std::string("07. ") + kGlyphs)) << list->dump();
  EXPECT_TRUE(list->screen_contains("55. More Levels")) << list->dump();

  write_file_text(sample.dir.file("names.txt"), "07. Sky \xC3\xBC\n");  // ü
  const auto apply = run_on_console({"--apply", "names.txt"}, sample.dir.path());
  EXPECT_TRUE(apply->screen_contains(std::string("07. ") + kGlyphs + " -> Sky \xC3\xBC"))
      << apply->dump();
  EXPECT_TRUE(sample.file_is(sample.with_name(7, "Sky \x81")));

  const auto missing = run_on_console({"--list", "\xC3\xBC.res"}, sample.dir.path());
  EXPECT_TRUE(missing->screen_contains("tibrask: \xC3\xBC.res: No such file or directory"))
      << missing->dump();

  const auto help = run_on_console({"/?"}, sample.dir.path());
  EXPECT_TRUE(help->screen_contains("Usage: tibrask [PATH]")) << help->dump();
}

// Redirected to files, the same text is the same UTF-8 bytes as on Unix.
TEST(WindowsRedirected, TextIsTheUtf8BytesOfUnix) {
  SampleDir sample;
  write_file_bytes(sample.dir.file("elma.res"), sample.with_name(7, kGlyphBytes));
  const CliRun list = run_cli({"--list"}, sample.dir.path());
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, sample_list(kGlyphs));
  EXPECT_EQ(list.err, "");
  const CliRun missing = run_cli({"--list", "\xC3\xBC.res"}, sample.dir.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "tibrask: \xC3\xBC.res: No such file or directory\n");
}

// The text with each LF made CR LF.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Runs a program (the exe under wine, or the Linux one) with arguments in
// dir without a terminal, its output captured as it is written.
test::CommandRun run_raw(bool windows, const std::vector<std::string>& arguments,
                         const std::string& dir, const std::string& input) {
  std::vector<std::string> env = wine_environment();
  env.push_back("TERM");
  return test::run_command(program_command(windows, arguments), dir, {.input = input, .env = env});
}

// Redirected to a file or a pipe, every text ends its lines with CR LF,
// and holds the Linux program's lines byte for byte (the help and the
// version, which name Windows' own options, only end their lines so).
TEST(WindowsRedirected, EveryTextEndsItsLinesWithCrLf) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    bool same_as_linux = true;
  };
  const Case kCases[] = {
      {"--list", {"--list"}, ""},
      {"--defaults", {"--defaults"}, ""},
      {"--dry-run's report", {"-n", "--apply", "names.txt"}, ""},
      {"--apply's report", {"--apply", "-"}, "07. Sky\r\n55. End\n"},
      {"a missing file", {"--list", "none.res"}, ""},
      {"bad lines, a warning and the count", {"-n", "--apply", "bad.txt"}, ""},
      {"a mistyped command line", {"--lisst"}, ""},
      {"--help", {"--help"}, "", false},
      {"--version", {"--version"}, "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SampleDir windows_dir;
    SampleDir linux_dir;
    for (const SampleDir* dir : {&windows_dir, &linux_dir}) {
      write_file_text(dir->dir.file("names.txt"), "07. Sky\n");
      write_file_text(dir->dir.file("bad.txt"), "07 Sky\n08. A name far too long for it\n");
    }
    const test::CommandRun windows = run_raw(true, c.arguments, windows_dir.dir.path(), c.input);
    const test::CommandRun linux = run_raw(false, c.arguments, linux_dir.dir.path(), c.input);
    EXPECT_EQ(windows.status, linux.status);
    EXPECT_FALSE(windows.out.empty() && windows.err.empty()) << "nothing written";
    for (const std::string* text : {&windows.out, &windows.err}) {
      EXPECT_EQ(unix_lines(*text).find(kBareLineFeed), std::string::npos) << escape_bytes(*text);
      EXPECT_TRUE(text->empty() || text->ends_with("\r\n")) << escape_bytes(*text);
    }
    if (c.same_as_linux) {
      EXPECT_EQ(windows.out, with_crlf(linux.out));
      EXPECT_EQ(windows.err, with_crlf(linux.err));
    }
    EXPECT_EQ(read_file_bytes(windows_dir.dir.file("elma.res")),
              read_file_bytes(linux_dir.dir.file("elma.res")));
  }
}

// Through cmd, as a user types it: --list > names.txt writes CR LF line
// ends, and --apply names.txt takes that file back, changing nothing.
TEST(WindowsRedirected, AListSavedByCmdIsAppliedBackUnchanged) {
  SampleDir sample;
  std::string exe = "Z:" + std::string(kProgram);  // wine's drive Z: is the root
  std::replace(exe.begin(), exe.end(), '/', '\\');
  write_file_text(sample.dir.file("round.bat"), "@\"" + exe +
                                                    "\" --list > names.txt\r\n"
                                                    "@\"" +
                                                    exe + "\" --apply names.txt\r\n");
  const test::CommandRun run = test::run_command({kWine, "cmd", "/c", "round.bat"},
                                                 sample.dir.path(), {.env = wine_environment()});
  EXPECT_EQ(read_file_text(sample.dir.file("names.txt")), with_crlf(sample_list()));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

// As README.txt tells it, in cmd: --defaults piped into --apply - puts the
// default names back.
TEST(WindowsRedirected, TheDefaultsPipedIntoApplyInCmdPutTheNamesBack) {
  SampleDir sample;
  write_file_bytes(sample.dir.file("elma.res"), sample.with_name(7, "Sky"));
  std::string exe = "Z:" + std::string(kProgram);
  std::replace(exe.begin(), exe.end(), '/', '\\');
  write_file_text(sample.dir.file("restore.bat"),
                  "@\"" + exe + "\" --defaults | \"" + exe + "\" --apply -\r\n");
  const test::CommandRun run = test::run_command({kWine, "cmd", "/c", "restore.bat"},
                                                 sample.dir.path(), {.env = wine_environment()});
  EXPECT_EQ(run.out, "07. Sky -> Hi Flyer\r\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

}  // namespace
}  // namespace tibrask::e2e
