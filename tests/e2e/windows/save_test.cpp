// The save of tibrask.exe under wine: it reads back what it loaded before
// it writes, offers R after a failed save (not after a changed file), hands the renames back on
// standard error, as a list --apply takes, and waits for a key before its
// console window closes only when standard error is that window. (That
// --list and --apply create no file: cli_files_test.cpp.) The lock between runs is tested on the
// byte file under wine, with the unit tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "table/sample.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"
#include "tests/e2e/program_under_test.hpp"
#include "tests/e2e/save_driver.hpp"
#include "tests/e2e/windows/line_ends.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;

// What the program asks once it has printed the renames, its console being
// its own (as wine's console in a terminal is, and a double-clicked one).
constexpr const char* kCloseQuestion = "Press any key to close this window.";

// Options that run tibrask.exe with arguments under wine in dir, its
// standard error captured.
PtyOptions wine_options(const TempDir& dir, const std::vector<std::string>& arguments = {}) {
  PtyOptions options = program_under_test().options(dir);
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.capture_stderr = true;
  return options;
}

// Entry 7 written by another program while the menu waits: Done writes
// nothing and reports it, with no R to try again; the key ends, the renames
// on standard error. The file gone at Done and put back before R is
// pressed: R ends too.
TEST(WindowsSave, DoneChecksTheFileAndKeepsTheRenames) {
  struct Case {
    const char* what;
    bool gone_then_back;  // else entry 7 changed for good
  };
  const Case kCases[] = {{"entry 7 changed", false}, {"gone, then back at R", true}};
  const ColourOf console_colour = program_under_test().foreground;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SampleDir sample;
    const std::string path = sample.dir.file("elma.res");
    PtyTerminal term(wine_options(sample.dir));
    MenuTexts texts;
    ASSERT_TRUE(wait_for_menu(term, texts, 1, kDefaultTimeout, console_colour));
    ASSERT_TRUE(rename(term, texts, 1, "Renamed", console_colour));
    const std::vector<std::uint8_t> theirs = renamed(sample.options, {{7, "Sky High"}});
    if (c.gone_then_back) {
      fs::remove(path);
    } else {
      test::write_file_bytes(path, theirs);
    }
    ASSERT_TRUE(go_to_done(term, texts, console_colour));
    term.send("\r");
    ASSERT_TRUE(wait_for_save_report(term, "File changed since it was loaded"));

    if (c.gone_then_back) {
      EXPECT_FALSE(fs::exists(path)) << "the save made the file again";
      test::write_file_bytes(path, sample.bytes);
      // No second try: R ends as any key does, the renames handed back.
      ASSERT_TRUE(answer_report(term, "R"));
      EXPECT_TRUE(ended_cleanly(term));
      EXPECT_EQ(unix_lines(term.stderr_text()), kUnsavedHeading + "01. Renamed\n");
      EXPECT_TRUE(sample.file_is(sample.bytes));
    } else {
      ASSERT_TRUE(answer_report(term, "r"));
      // Standard error is redirected (as by 2> renames.txt): the window's
      // question neither goes there nor waits for a key.
      EXPECT_TRUE(ended_cleanly(term));
      EXPECT_TRUE(sample.file_is(theirs)) << "the other change was overwritten";
      EXPECT_EQ(unix_lines(term.stderr_text()), kUnsavedHeading + "01. Renamed\n")
          << escape_bytes(term.stderr_text());
      EXPECT_FALSE(term.screen_contains(kCloseQuestion));
      // What standard error holds is a list that --apply takes.
      test::write_file_text(sample.dir.file("renames.txt"), term.stderr_text());
      PtyOptions apply = wine_options(sample.dir, {"--apply", "renames.txt"});
      apply.stdin_from_null = true;
      PtyTerminal applied(apply);
      const auto status = applied.wait_exit();
      ASSERT_TRUE(status) << applied.dump();
      EXPECT_EQ(status->code, 0) << applied.stderr_text();
      EXPECT_EQ(applied.stderr_text(), "");
      EXPECT_TRUE(sample.file_is(renamed(sample.options, {{1, "Renamed"}, {7, "Sky High"}})));
    }
  }
}

// With standard error on the program's own console window, the renames
// not saved show there, then the question, and the window waits for a key.
TEST(WindowsSave, TheOwnWindowAsksForAKeyBeforeItCloses) {
  const ColourOf console_colour = program_under_test().foreground;
  SampleDir sample;
  PtyOptions options = program_under_test().options(sample.dir);
  PtyTerminal term(options);
  MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(term, texts, 1, kDefaultTimeout, console_colour));
  ASSERT_TRUE(rename(term, texts, 1, "Renamed", console_colour));
  const std::vector<std::uint8_t> theirs = renamed(sample.options, {{7, "Sky High"}});
  test::write_file_bytes(sample.dir.file("elma.res"), theirs);
  ASSERT_TRUE(go_to_done(term, texts, console_colour));
  term.send("\r");
  ASSERT_TRUE(wait_for_save_report(term, "File changed since it was loaded"));
  ASSERT_TRUE(answer_report(term, "x"));
  ASSERT_TRUE(term.wait_for([&] { return term.screen_contains(kCloseQuestion); },
                            "the question before the window closes"));
  EXPECT_TRUE(term.screen_contains("01. Renamed"));
  // No key can be a sentinel on a question that any key answers: a pause
  // shows that it waits.
  term.pump_for(Milliseconds(300));
  EXPECT_TRUE(term.running()) << "it ended without waiting for a key";
  term.send("y");
  EXPECT_TRUE(ended_cleanly(term));
  EXPECT_TRUE(sample.file_is(theirs));
}

}  // namespace
}  // namespace tibrask::e2e
