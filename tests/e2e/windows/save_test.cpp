// The save of tibrask.exe under wine: with standard error on its own
// console window, it waits for a key before the window closes. (That it
// reads back what it loaded before it writes, offers no R after a changed
// file and hands the renames back on standard error, as a list --apply
// takes: save_changed_test.cpp; that --list and --apply create no file:
// cli_files_test.cpp; both on both programs.) The lock between runs is
// tested on the byte file under wine, with the unit tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/sample.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"
#include "tests/e2e/program_under_test.hpp"
#include "tests/e2e/save_driver.hpp"

namespace tibrask::e2e {
namespace {

// What the program asks once it has printed the renames, its console being
// its own (as wine's console in a terminal is, and a double-clicked one).
constexpr const char* kCloseQuestion = "Press any key to close this window.";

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
