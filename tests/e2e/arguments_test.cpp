// The real program's arguments without a terminal: standard input from a
// file, standard output and error captured, TERM unset; what each gives.
// And the menu on a named PATH in a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/cli_folders.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;
using test::read_file_bytes;

// What --list prints for a fresh sample file: the menu's 55 labels.
constexpr const char* kSampleList =
    "01. Warm Up\n02. Flat Track\n03. Twin Peaks\n04. Over and Under\n05. Uphill Battle\n"
    "06. Long Haul\n07. Hi Flyer\n08. Tag\n09. Tunnel Terror\n10. The Steppes\n"
    "11. Gravity Ride\n12. Islands in the Sky\n13. Hill Legend\n14. Loop-de-Loop\n"
    "15. Serpents Tale\n16. New Wave\n17. Labyrinth\n18. Spiral\n19. Turnaround\n"
    "20. Upside Down\n21. Hangman\n22. Slalom\n23. Quick Round\n24. Ramp Frenzy\n"
    "25. Precarious\n26. Circuitous\n27. Shelf Life\n28. Bounce Back\n29. Headbanger\n"
    "30. Pipe\n31. Animal Farm\n32. Steep Corner\n33. Zig Zag\n34. Bumpy Journey\n"
    "35. Labyrinth Pro\n36. Fruit in the Den\n37. Jaws\n38. Curvaceous\n39. Haircut\n"
    "40. Double Trouble\n41. Framework\n42. Enduro\n43. He He\n44. Freefall\n45. Sink\n"
    "46. Bowling\n47. Enigma\n48. Downhill\n49. What the Heck\n50. Expert System\n"
    "51. Tricks Abound\n52. Hang Tight\n53. Hooked\n54. Apple Harvest\n55. More Levels\n";

// One run of the command line: what it prints and whether it changes the
// folder. An expected text starting with "~" is a regular expression.
struct CliCase {
  std::vector<std::string> arguments;
  std::string input;
  int status;
  std::string out;
  std::string err;
  bool files_untouched = true;  // no file created, changed or removed
};

// True when text is expected, or matches it as "~regex".
bool text_matches(const std::string& text, const std::string& expected) {
  if (expected.starts_with("~")) return std::regex_match(text, std::regex(expected.substr(1)));
  return text == expected;
}

const CliCase kCliCases[] = {
    {{"--version"},
     "",
     0,
     "~tibrask [0-9]+\\.[0-9]+\\.[0-9]+\nCopyright \\(C\\) (.|\n)*NO WARRANTY(.|\n)*",
     ""},
    {{"-V"}, "", 0, "~tibrask [0-9]+\\.[0-9]+\\.[0-9]+\nCopyright \\(C\\) (.|\n)*", ""},
    {{"--help"},
     "",
     0,
     "~Usage: tibrask \\[PATH\\]\n(.|\n)*\\\\xNN(.|\n)*Exit status(.|\n)*"
     "\nDocumentation: [^\n]*README[^\n]*\n",
     ""},
    {{"-h", "--bogus"}, "", 0, "~Usage: (.|\n)*", ""},
    {{"--bogus"}, "", 2, "", std::string("tibrask: unrecognized option '--bogus'\n") + kUsageHint},
    {{"-x", "missing.res"},
     "",
     2,
     "",
     std::string("tibrask: invalid option -- 'x'\n") + kUsageHint},
    {{"--apply"},
     "",
     2,
     "",
     std::string("tibrask: option '--apply' requires an argument\n") + kUsageHint},
    {{"--list=1"}, "", 2, "", "~tibrask: option '--list' doesn't allow an argument\nTry (.|\n)*"},
    {{"--list", "--apply", "-"},
     "",
     2,
     "",
     "~tibrask: options '--list' and '--apply' cannot(.|\n)*"},
    {{"a.res", "b.res"}, "", 2, "", "~tibrask: too many arguments at 'b.res'\nTry (.|\n)*"},
    // Options after PATH, long options shortened, as getopt_long reads them.
    {{"elma.res", "--list"}, "", 0, kSampleList, ""},
    {{"--lis", "elma.res"}, "", 0, kSampleList, ""},
    {{"--d", "elma.res"},
     "",
     2,
     "",
     std::string("tibrask: option '--d' is ambiguous; possibilities: '--dry-run' '--defaults'\n") +
         kUsageHint},
    {{"elma.res", "--", "--list"}, "", 2, "", "~tibrask: too many arguments at '--list'\n(.|\n)*"},
    {{""}, "", 1, "", "tibrask: '': No such file or directory\n"},  // the empty PATH, quoted
    {{"missing.res"}, "", 1, "", "tibrask: missing.res: No such file or directory\n"},
    {{"/?"}, "", 1, "", "tibrask: /?: No such file or directory\n"},  // Windows' help, a path here
    {{"--list", "missing.res"}, "", 1, "", "tibrask: missing.res: No such file or directory\n"},
    {{"--list", "empty"}, "", 1, "", "tibrask: empty/elma.res: No such file or directory\n"},
    {{"--apply", "-", "missing.res"},
     "07. A\n",
     1,
     "",
     "tibrask: missing.res: No such file or directory\n"},
    {{"--apply", "nope.txt"}, "", 1, "", "tibrask: nope.txt: No such file or directory\n"},
    {{"--apply", "empty"}, "", 1, "", "tibrask: empty: Is a directory\n"},
    {{"--list"}, "", 0, kSampleList, ""},
    {{"--list", "game"}, "", 0, kSampleList, ""},
    {{"--list", "game/elma.res"}, "", 0, kSampleList, ""},
    {{"--list", "--", "-odd.res"}, "", 0, kSampleList, ""},
    {{"--list", "nomarker.res"}, "", 1, "", "tibrask: nomarker.res: no level-name table found\n"},
    {{"--apply", "-"}, "", 0, "", ""},  // an empty list changes nothing
    {{"--apply", "-"}, "07. Hi Flyer   \n# all the same\n", 0, "", ""},
    {{"--apply", "-", "nomarker.res"},
     "07. A\n",
     1,
     "",
     "tibrask: nomarker.res: no level-name table found\n"},
};

TEST(CommandLine, ArgumentsGiveTheirStatusStreamsAndFiles) {
  for (const CliCase& c : kCliCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + " input " +
                 ::testing::PrintToString(c.input));
    CaseDir dir;
    const std::vector<std::string> before = dir.listing();
    const CliRun run = run_cli(c.arguments, dir.dir.path(), c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(text_matches(run.out, c.out)) << "stdout:\n" << run.out;
    EXPECT_TRUE(text_matches(run.err, c.err)) << "stderr:\n" << run.err;
    EXPECT_EQ(dir.listing(), before);
    for (const char* name : {"elma.res", "game/elma.res", "-odd.res"}) {
      EXPECT_EQ(read_file_bytes(dir.dir.file(name)), dir.sample) << name;
    }
  }
}

// The menu on a named folder: it shows that folder's names, and Done saves
// into that folder's elma.res, creating nothing in the current one.
TEST(CommandLine, MenuOnAFolderPathSavesThere) {
  SampleDir game;
  TempDir here;
  PtyOptions options;
  options.argv = {kProgram, game.dir.path()};
  options.directory = here.path();
  PtyTerminal term(options);
  MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(term, texts, 1));
  ASSERT_TRUE(rename(term, texts, 1, "Sky"));
  ASSERT_TRUE(go_down_to(term, texts, 1, kDone));
  term.send("\r");
  EXPECT_TRUE(ended_cleanly(term));
  EXPECT_TRUE(game.file_is(game.with_name(1, "Sky")));
  EXPECT_TRUE(fs::is_empty(here.path()));
}

}  // namespace
}  // namespace tibrask::e2e
