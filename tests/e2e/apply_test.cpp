// The real program's --apply without a terminal: only the changed fields
// written and reported, a list from a file, and a bad line writing nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "table/sample.hpp"
#include "tests/e2e/cli_folders.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

using test::read_file_bytes;
using test::write_file_text;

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
  EXPECT_EQ(read_file_bytes(dir.dir.file("game/elma.res")), renamed(SampleOptions{}, {{7, "Sky"}}));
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

}  // namespace
}  // namespace tibrask::e2e
