// Done on a file changed since the load, on both programs: another run of
// ours or a program that takes no lock renamed an entry, or the file was
// replaced, cut short or deleted. Done finds the change, writes nothing
// and creates nothing, and offers no R: the key, R too, ends with the
// menu's renames on standard error as a list that --apply then saves into
// the file as it now is, or refuses where that file has no table. Built a
// second time for tibrask.exe under wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "table/sample.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"
#include "tests/e2e/program_under_test.hpp"
#include "tests/e2e/save_driver.hpp"
#include "tests/support/files.hpp"
#include "tests/support/side_by_side.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;

// What elma.res holds; nothing: it does not exist.
using Contents = std::optional<std::vector<std::uint8_t>>;

// True when the sample's elma.res holds contents, or is gone for nothing.
::testing::AssertionResult holds(const SampleDir& sample, const Contents& contents) {
  if (contents) return sample.file_is(*contents);
  if (!fs::exists(sample.dir.file("elma.res"))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "elma.res exists";
}

struct ChangeCase {
  const char* what;
  // Changes the file after the load; returns what it must then hold.
  Contents (*change)(const SampleDir&);
  // What it holds once --apply took the renames handed back; when there
  // is no such function, --apply fails and the file stays as changed.
  Contents (*applied)(const SampleDir&) = nullptr;
  // The file is put back as loaded once the report shows, before R.
  bool back_before_r = false;
};

// Runs each case: the menu loads the file and renames entry 1, the case
// changes the file, and Done, R and --apply follow.
void run_cases(const std::vector<ChangeCase>& cases) {
  const ColourOf colour = program_under_test().foreground;
  // Each case has a folder and a program of its own: side by side.
  test::side_by_side(cases, [&](const ChangeCase& c) {
    SCOPED_TRACE(c.what);
    SampleDir sample;
    PtyOptions options = program_under_test().options(sample.dir);
    options.capture_stderr = true;
    PtyTerminal term(options);
    MenuTexts texts;
    ASSERT_TRUE(wait_for_menu(term, texts, 1, kDefaultTimeout, colour));
    ASSERT_TRUE(rename(term, texts, 1, "Renamed", colour));

    Contents theirs = c.change(sample);
    ASSERT_TRUE(holds(sample, theirs));

    ASSERT_TRUE(save_fails_with(term, texts, "File changed since it was loaded", colour));
    EXPECT_TRUE(holds(sample, theirs)) << "the save wrote or made the file";
    if (c.back_before_r) {
      test::write_file_bytes(sample.dir.file("elma.res"), sample.bytes);
      theirs = sample.bytes;
    }
    // R, which would find the change again (or no change, once the file is
    // back), ends as any key does.
    ASSERT_TRUE(answer_report(term, "r"));
    EXPECT_TRUE(ended_cleanly(term));
    EXPECT_TRUE(holds(sample, theirs)) << "the other change was overwritten";
#ifdef TIBRASK_WINE
    // Standard error is redirected (as by 2> renames.txt): the window's
    // question neither goes there nor waits for a key.
    EXPECT_FALSE(term.screen_contains("Press any key to close this window."));
#endif

    const std::string handed_back = cli_lines(term.stderr_text());
    EXPECT_EQ(handed_back, kUnsavedHeading + "01. Renamed\n") << escape_bytes(handed_back);
    const CliRun apply = run_cli({"--apply", "-"}, sample.dir.path(), term.stderr_text());
    EXPECT_EQ(apply.status, c.applied ? 0 : 1) << apply.err;
    EXPECT_TRUE(holds(sample, c.applied ? c.applied(sample) : theirs));
  });
}

// Another run of ours, or a program that takes no lock, renamed entry 7.
TEST(SaveChanged, DoneNeverOverwritesAnEntryChangedSinceTheLoad) {
  run_cases({{"another run's --apply",
              [](const SampleDir& s) -> Contents {
                const CliRun apply = run_cli({"--apply", "-"}, s.dir.path(), "07. Sky High\n");
                EXPECT_EQ(apply.status, 0) << apply.err;
                EXPECT_EQ(apply.out, "07. Hi Flyer -> Sky High\n");
                return renamed(s.options, {{7, "Sky High"}});
              },
              [](const SampleDir& s) -> Contents {
                return renamed(s.options, {{1, "Renamed"}, {7, "Sky High"}});
              }},
             {"a program that takes no lock",
              [](const SampleDir& s) -> Contents {
                const std::vector<std::uint8_t> theirs = renamed(s.options, {{7, "Sky High"}});
                test::write_file_bytes(s.dir.file("elma.res"), theirs);
                return theirs;
              },
              [](const SampleDir& s) -> Contents {
                return renamed(s.options, {{1, "Renamed"}, {7, "Sky High"}});
              }}});
}

// The file was replaced, cut short or deleted (and put back, before R).
TEST(SaveChanged, DoneNeverWritesAFileReplacedCutShortOrDeletedSinceTheLoad) {
  run_cases(
      {{"replaced by a file with its table elsewhere",
        [](const SampleDir& s) -> Contents {
          const std::string other = s.dir.file("new.res");
          write_sample(other, SampleOptions{.marker_position = 900001, .seed = 7});
          fs::rename(other, s.dir.file("elma.res"));
          return read_file_bytes(s.dir.file("elma.res"));
        },
        [](const SampleDir&) -> Contents {
          return renamed(SampleOptions{.marker_position = 900001, .seed = 7}, {{1, "Renamed"}});
        }},
       {"cut short before the marker",
        [](const SampleDir& s) -> Contents {
          fs::resize_file(s.dir.file("elma.res"), 700000);
          return read_file_bytes(s.dir.file("elma.res"));
        }},
       {"deleted",
        [](const SampleDir& s) -> Contents {
          fs::remove(s.dir.file("elma.res"));
          return std::nullopt;
        }},
       {"deleted, then back before R",
        [](const SampleDir& s) -> Contents {
          fs::remove(s.dir.file("elma.res"));
          return std::nullopt;
        },
        [](const SampleDir& s) -> Contents {
          return renamed(s.options, {{1, "Renamed"}});
        },
        true}});
}

}  // namespace
}  // namespace tibrask::e2e
