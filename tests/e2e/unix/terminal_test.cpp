// What only a Unix terminal does to the Unix program: terminal descriptions
// it cannot use, and a resize.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_under_test.hpp"
#include "tests/support/side_by_side.hpp"

namespace tibrask::e2e {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Without a terminal description it can use the program says why on
// standard error, naming the terminal type in the printable form messages
// give outside text, ends with status 1 and touches neither the terminal
// nor the directory. (Input from /dev/null is a shared scenario: NoConsole.)
TEST(NoTerminal, EndsWithStatusOneAndOneLineOnStandardError) {
  struct Case {
    const char* name;
    std::optional<std::string> term;
    std::string message;
  };
  const Case kCases[] = {
      {"TERM=dumb", "dumb", "tibrask: the terminal (dumb) cannot place the cursor\n"},
      {"an unknown name", "nonexistent-term",
       "tibrask: the terminal type 'nonexistent-term' is not known (set TERM)\n"},
      {"a name with a control byte and a byte that is not UTF-8", "bad\x1b[2Jterm\xff",
       "tibrask: the terminal type 'bad\\x1B[2Jterm\\xFF' is not known (set TERM)\n"},
      {"TERM empty", "", "tibrask: the terminal type is not known (set TERM)\n"},
      {"TERM unset", std::nullopt, "tibrask: the terminal type is not known (set TERM)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PtyOptions options = program_options(dir);
    options.term = c.term;
    options.capture_stderr = true;
    PtyTerminal term(options);
    EXPECT_TRUE(refused_to_start(term));
    EXPECT_EQ(term.stderr_text(), c.message);
    EXPECT_FALSE(fs::exists(dir.file("elma.res")));
  }
}

// A terminal smaller than 80 x 25 shows a notice; at full size the whole
// screen comes back, and shrinking again brings the notice back.
TEST(SmallTerminal, ShowsANoticeUntilEnlargedTo80By25) {
  struct Size {
    int rows;
    int columns;
  };
  constexpr Size kSizes[] = {{24, 80}, {25, 79}, {10, 40}};
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.columns));
    TempDir dir;
    PtyOptions options = program_options(dir);
    options.rows = size.rows;
    options.columns = size.columns;
    PtyTerminal term(options);
    const auto notice = [&] { return term.screen_contains("enlarge the terminal to 80"); };
    ASSERT_TRUE(term.wait_for(notice, "the notice"));
    EXPECT_FALSE(term.screen_contains("ERROR!"));

    term.resize(25, 80);
    ASSERT_TRUE(wait_for_error_screen(term));
    term.resize(size.rows, size.columns);
    ASSERT_TRUE(term.wait_for(notice, "the notice again"));
    term.resize(25, 80);
    ASSERT_TRUE(wait_for_error_screen(term));
    EXPECT_TRUE(term.running());
    term.send("x");
    EXPECT_TRUE(ended_cleanly(term));
  }
}

// Esc on the notice ends the program whatever screen is behind it, as Esc
// in the menu does: renames and a typed line are thrown away, so nothing is
// written to the file and nothing printed, and the status is 0.
TEST(SmallTerminal, EscOnTheNoticeEndsWhateverScreenIsBehindIt) {
  enum class Behind { kMenuWithARename, kPromptWithALine, kErrorScreen };
  struct Case {
    const char* name;
    Behind behind;
  };
  constexpr Case kCases[] = {
      {"the menu after a rename", Behind::kMenuWithARename},
      {"the prompt with a typed line", Behind::kPromptWithALine},
      {"the error screen", Behind::kErrorScreen},
  };
  // Each case has a folder and a program of its own: side by side.
  test::side_by_side(kCases, [](const Case& c) {
    SCOPED_TRACE(c.name);
    SampleDir sample;
    std::vector<std::uint8_t> before = sample.bytes;
    if (c.behind == Behind::kErrorScreen) {
      before.clear();
      fs::resize_file(sample.dir.file("elma.res"), 0);
    }
    PtyOptions options = program_options(sample.dir);
    options.capture_stderr = true;
    auto term = std::make_unique<PtyTerminal>(options);
    MenuTexts texts;
    if (c.behind == Behind::kErrorScreen) {
      ASSERT_TRUE(wait_for_error_screen(*term));
    } else {
      ASSERT_TRUE(wait_for_menu(*term, texts, 1));
      ASSERT_TRUE(rename(*term, texts, 1, "Zed"));
    }
    if (c.behind == Behind::kPromptWithALine) {
      term->send("\rabc");
      ASSERT_TRUE(term->wait_for_text(22, 3, "Type a new name: abc"));
    }
    term->resize(20, 60);
    ASSERT_TRUE(term->wait_for_text(2, 1, "Esc quits without saving."));
    term->send("\x1b");
    EXPECT_TRUE(ended_cleanly(*term));
    EXPECT_EQ(term->stderr_text(), "") << "the renames were printed";
    const auto after = read_file_bytes(sample.dir.file("elma.res"));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, before);
  });
}

}  // namespace
}  // namespace tibrask::e2e
