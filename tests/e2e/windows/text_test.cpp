// The Windows program's text under wine: on a console it shows its
// characters whatever the code page, and redirected it stays the UTF-8
// bytes of Unix.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/windows/sample_list.hpp"
#include "tests/e2e/wine.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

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

}  // namespace
}  // namespace tibrask::e2e
