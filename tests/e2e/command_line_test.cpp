// The real program's command line without a terminal: standard input from a
// file, standard output and error captured, TERM unset. And the menu on a
// named PATH in a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;
using test::read_file_bytes;
using test::write_file_bytes;
using test::write_file_text;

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

// A folder for one case: a sample elma.res in it, a folder "game" holding
// another, a file "-odd.res" holding a third, "nomarker.res" without a
// table and an empty folder "empty".
struct CaseDir {
  TempDir dir;
  std::vector<std::uint8_t> sample = make_sample(SampleOptions{});

  CaseDir() {
    write_file_bytes(dir.file("elma.res"), sample);
    fs::create_directory(dir.file("game"));
    write_file_bytes(dir.file("game/elma.res"), sample);
    write_file_bytes(dir.file("-odd.res"), sample);
    SampleOptions no_marker;
    no_marker.include_marker = false;
    write_sample(dir.file("nomarker.res"), no_marker);
    fs::create_directory(dir.file("empty"));
  }
  // The paths of everything in the folder, sorted.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      names.push_back(fs::relative(entry.path(), dir.path()).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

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
    {{"--bogus"}, "", 2, "", std::string("tibrask: unknown option '--bogus'\n") + kUsageHint},
    {{"-x", "missing.res"}, "", 2, "", std::string("tibrask: unknown option '-x'\n") + kUsageHint},
    {{"--apply"}, "", 2, "", std::string("tibrask: option '--apply' needs a FILE\n") + kUsageHint},
    {{"--list=1"}, "", 2, "", "~tibrask: option '--list' takes no argument\nTry (.|\n)*"},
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

TEST(CommandLine, ListToAFullDiskIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  CaseDir dir;
  const CliRun run = run_cli({"--list"}, dir.dir.path(), "", "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tibrask: standard output: No space left on device\n");
}

// The first byte of entry k's field in a sample file, 0-based.
std::size_t field_start(int entry) {
  return static_cast<std::size_t>(SampleOptions{}.marker_position - 1 + kBaseOffset +
                                  field_spec(entry).offset);
}

// A list for a sample file, and what applying it does.
struct ApplyCase {
  const char* what;
  std::string list;
  std::vector<std::pair<int, std::string>> names;  // the fields expected to change
  std::string out;
  std::string err;
};

TEST(CommandLine, ApplyWritesOnlyTheChangedFieldsAndReportsThem) {
  const ApplyCase cases[] = {
      {"one name", "07. Sky\n", {{7, "Sky"}}, "07. Hi Flyer -> Sky\n", ""},
      {"left-out entries keep their names, changes in entry order",
       "# a pack\n\n55. Last\r\n01. First\r\n",
       {{1, "First"}, {55, "Last"}},
       "01. Warm Up -> First\n55. More Levels -> Last\n",
       ""},
      {"byte-order mark and escapes",
       "\xEF\xBB\xBF"
       "02. A\\x01B\\\\C\\xFF\xC3\x87\n",
       {{2,
         "A\x01"
         "B\\C\xFF\x80"}},
       "02. Flat Track -> A\\x01B\\\\C\\xFF\xC3\x87\n",
       ""},
      {"cut with a warning",
       "08. Tiger\n",
       {{8, "Tig"}},
       "08. Tag -> Tig\n",
       "tibrask: standard input:1: warning: 08. name longer than its field of 3 characters, cut "
       "to \"Tig\"\n"},
      {"a blank name", "08.\n", {{8, ""}}, "08. Tag -> \n", ""},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    SampleDir sample;
    const CliRun run = run_cli({"--apply", "-"}, sample.dir.path(), c.list);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(sample.file_is(renamed(sample.options, c.names)));
  }
}

TEST(CommandLine, ApplyFromAFileWithAPath) {
  CaseDir dir;
  write_file_text(dir.dir.file("names.txt"), "07. Sky\n");
  const CliRun run = run_cli({"--apply=names.txt", "game"}, dir.dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "07. Hi Flyer -> Sky\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file_bytes(dir.dir.file("elma.res")), dir.sample);
  EXPECT_EQ(read_file_bytes(dir.dir.file("game/elma.res")),
            renamed(SampleOptions{}, {{7, "Sky"}}));
}

// Each kind of bad line: reported with its line number, exit 1, and the
// file left byte for byte as it was, even with good lines around.
TEST(CommandLine, ApplyWithABadLineWritesNothing) {
  const std::pair<std::string, std::string> cases[] = {
      {"Sky\n", "standard input:2: expected a line of the form 'NN. name'"},
      {"56. Sky\n", "standard input:2: no entry 56"},
      {"01. Again\n", "standard input:2: entry 01 is listed again (first on line 1)"},
      {"02. \xE2\x82\xAC\n", "standard input:2: '\xE2\x82\xAC' (U+20AC) is not in code page 437"},
      {"02. \xE2\x98\xBA\n", "standard input:2: '\xE2\x98\xBA' is the glyph of control byte 0x01"},
      {"02. a\tb\n", "standard input:2: control character U+0009"},
      {"02. \\q\n", "standard input:2: malformed escape at column 5"},
      {"02. Caf\xE9\n", "standard input:2: not valid UTF-8 at column 8"},
  };
  for (const auto& [bad, message] : cases) {
    SCOPED_TRACE(message);
    SampleDir sample;
    const CliRun run =
        run_cli({"--apply", "-"}, sample.dir.path(), "01. First\n" + bad + "03. Third\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("tibrask: " + message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("tibrask: standard input: 1 bad line; nothing written\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(sample.file_is(sample.bytes));
  }
}

// The sample with every field filled with random bytes of every value,
// written straight into the file.
std::vector<std::uint8_t> random_fields(std::vector<std::uint8_t> bytes, std::mt19937_64& engine) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (const FieldSpec& field : kFieldSpecs) {
    const std::size_t first = field_start(field.number);
    const int spaces = byte(engine) % 3 == 0 ? byte(engine) % (field.width + 1) : 0;
    for (int i = 0; i < field.width; ++i) {
      bytes[first + static_cast<std::size_t>(i)] =
          i >= field.width - spaces ? ' ' : static_cast<std::uint8_t>(byte(engine));
    }
  }
  return bytes;
}

// --list then --apply through the real program: the file it came from stays
// byte-identical, and a fresh sample takes on exactly the listed fields.
TEST(CommandLine, ListThenApplyRoundTripsEveryByte) {
  std::mt19937_64 engine(1010);
  for (int n = 0; n < 25; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    CaseDir dir;
    const std::vector<std::uint8_t> original = random_fields(dir.sample, engine);
    write_file_bytes(dir.dir.file("elma.res"), original);
    const CliRun list = run_cli({"--list"}, dir.dir.path(), "", dir.dir.file("names.txt"));
    ASSERT_EQ(list.status, 0) << list.err;
    // A list that changes nothing does not even rewrite the file.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(dir.dir.file("elma.res"), long_ago);
    const CliRun same = run_cli({"--apply", "names.txt"}, dir.dir.path());
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(read_file_bytes(dir.dir.file("elma.res")), original);
    EXPECT_EQ(fs::last_write_time(dir.dir.file("elma.res")), long_ago);
    const CliRun other = run_cli({"--apply", "../names.txt"}, dir.dir.file("game"));
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.err, "");
    EXPECT_EQ(read_file_bytes(dir.dir.file("game/elma.res")), original);
    if (::testing::Test::HasFailure()) break;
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
