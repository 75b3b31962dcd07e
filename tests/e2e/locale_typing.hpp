// Typing at the prompt of the real program in a given locale: cases of
// typed bytes, each saved to an entry of its own, and the run that types
// them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/menu_driver.hpp"

namespace tibrask::e2e {

// Bytes typed at the prompt of an entry, the name saved, and the bells the
// typing rang.
struct LocaleCase {
  const char* name;
  std::string typed;
  std::string saved;
  int bells = 0;
};

// Runs the program once in locale (with extra_env beside LANG and LC_ALL),
// types case k at the prompt of entry k, one after another, and saves:
// each entry holds the bytes expected, each case rang its bells, and the
// terminal is given back.
inline void expect_saved(const std::string& locale, const std::vector<std::string>& extra_env,
                         const std::vector<LocaleCase>& cases) {
  SCOPED_TRACE(locale);
  SampleDir sample;
  PtyOptions options = program_options(sample.dir);
  options.lang = locale;
  options.extra_env = extra_env;
  options.extra_env.push_back("LC_ALL=" + locale);
  PtyTerminal term(options);
  const MenuTexts texts;
  // Outside UTF-8 the box is drawn in the terminal's line-drawing set, and
  // a renamed entry shows its name in the locale's characters: the
  // highlight (colour 15) and the entries' own texts show where it stands.
  const auto highlighted = [&](int item) {
    const CursorPosition at = item_place(item);
    return term.wait_for(
        [&] {
          return term.text(at.row, at.column, static_cast<int>(texts[item].size())) ==
                     texts[item] &&
                 term.cell(at.row, at.column).foreground == 15;
        },
        "the highlight on entry " + std::to_string(item));
  };
  ASSERT_TRUE(highlighted(1));
  std::vector<std::pair<int, std::string>> renames;
  int item = 1;
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(open_prompt(term));
    const int bells = term.bell_count();
    term.send(c.typed);
    // Enter, then Down: once the highlight stands on the next entry, every
    // byte typed before has been read.
    term.send("\r");
    press(term, VTERM_KEY_DOWN);
    renames.emplace_back(item, c.saved);
    ASSERT_TRUE(highlighted(++item));
    EXPECT_EQ(term.bell_count() - bells, c.bells);
  }
  // Done: Down to it, queued behind the redraw.
  press(term, VTERM_KEY_DOWN, kDone - item);
  term.send("\r");
  EXPECT_TRUE(ended_cleanly(term));
  EXPECT_TRUE(sample.file_is(renamed(sample.options, renames)));
}

}  // namespace tibrask::e2e
