// What the menu draws in a locale that is not UTF-8: each glyph the
// locale's character set has as itself, the box and the glyphs the set
// lacks in the terminal's line drawing, and '?' where there is nothing
// alike; the echo of the rename line the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/latin1_locale.hpp"
#include "tests/e2e/menu_driver.hpp"

namespace tibrask::e2e {
namespace {

// The program on dir in the ISO-8859-1 locale latin1, on a terminal whose
// character set is ISO-8859-1 too.
PtyOptions latin1_options(const TempDir& dir, const Latin1Locale& latin1) {
  PtyOptions options = program_options(dir);
  options.lang = Latin1Locale::kName;
  options.extra_env = {latin1.locpath(), "LC_ALL=" + std::string(Latin1Locale::kName)};
  options.latin1_terminal = true;
  return options;
}

// Names in code page 437 bytes and what the menu shows for them under
// ISO-8859-1: Latin-1's own letters and signs as themselves; pi, which
// Latin-1 lacks, in the terminal's line drawing; the f with a hook as the
// C library's look-alike f; the smiley, which has no look-alike of one
// character, as '?'.
TEST(LocaleGlyphs, ALatin1MenuShowsTheGlyphsLatin1Has) {
  const Latin1Locale latin1;
  if (!latin1.made()) GTEST_SKIP() << latin1.problem();
  struct Case {
    int entry;
    std::string name;   // code page 437 bytes
    std::string shown;  // UTF-8
  };
  const Case kCases[] = {
      {1, "Caf\x82 \x9c", "Café £"},
      {2,
       "Stra\xe1"
       "e \xf8\xf1",
       "Straße °±"},
      {3, "\xe3 \x01 \xab \x9f", "π ? ½ f"},
  };
  SampleDir sample;
  std::vector<std::pair<int, std::string>> names;
  for (const Case& c : kCases) names.emplace_back(c.entry, c.name);
  test::write_file_bytes(sample.dir.file("elma.res"), renamed(sample.options, names));
  PtyTerminal term(latin1_options(sample.dir, latin1));
  for (const Case& c : kCases) {
    const CursorPosition at = item_place(c.entry);
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d. ", c.entry);
    EXPECT_TRUE(term.wait_for_text(at.row, at.column, prefix + c.shown));
  }
  // The box in the terminal's line drawing. (The emulator puts a
  // line-drawing character written in the last column on the next row, so
  // the right-hand corners are not read.)
  EXPECT_TRUE(term.wait_for_text(1, 1, "\u250c\u2500\u2500"));
  EXPECT_TRUE(term.wait_for_text(2, 80, "\u2502"));
  EXPECT_TRUE(term.wait_for_text(21, 1, "\u2514\u2500\u2500"));
  term.send("\x1b");
  EXPECT_TRUE(ended_cleanly(term));
}

// Typed Latin-1 letters echo as themselves in the rename line and are saved
// as their code page 437 bytes.
TEST(LocaleGlyphs, TheRenameLineEchoesLatin1Letters) {
  const Latin1Locale latin1;
  if (!latin1.made()) GTEST_SKIP() << latin1.problem();
  SampleDir sample;
  PtyTerminal term(latin1_options(sample.dir, latin1));
  ASSERT_TRUE(term.wait_for_text(20, 63, "Done"));
  ASSERT_TRUE(open_prompt(term));
  term.send("\xdf\xe9\xa3");
  ASSERT_TRUE(term.wait_for_text(22, 3, kPromptText + "ßé£ "));
  term.send("\r");
  ASSERT_TRUE(term.wait_for_text(2, 3, "01. ßé£ "));
  // Down from entry 1 to Done, and Enter there.
  press(term, VTERM_KEY_DOWN, kDone - 1);
  term.send("\r");
  EXPECT_TRUE(ended_cleanly(term));
  EXPECT_TRUE(sample.file_is(sample.with_name(1, "\xe1\x82\x9c")));
}

}  // namespace
}  // namespace tibrask::e2e
