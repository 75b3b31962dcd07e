// The program on each kind of terminal it meets, by its terminal
// description: the menu drawn in the glyphs and colours that terminal has,
// an arrow, a rename and the save on Done.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/e2e/menu_driver.hpp"
#include "tests/support/side_by_side.hpp"

namespace tibrask::e2e {
namespace {

// How a cell looks in the emulator: its palette colour (-1 the terminal's
// own) and whether it is bold.
struct Look {
  int foreground;
  bool bold;
};

struct TerminalCase {
  const char* term;
  const char* lang;
  Look box;        // console colour 7
  Look item;       // console colour 8, dark grey
  Look highlight;  // console colour 15, white
};

// Sixteen colours where the description has them; with eight, white is bold
// light grey and dark grey is dimmed light grey, or cyan where the terminal
// cannot dim next to a colour (the Linux console); with none, the highlight
// is bold. The emulator does not report dimming.
const TerminalCase kTerminals[] = {
    {"xterm-256color", "C.UTF-8", {7, false}, {8, false}, {15, false}},
    {"tmux-256color", "C.UTF-8", {7, false}, {8, false}, {15, false}},
    {"screen", "C.UTF-8", {7, false}, {7, false}, {7, true}},
    {"linux", "C.UTF-8", {7, false}, {6, false}, {7, true}},
    {"vt100", "C.UTF-8", {-1, false}, {-1, false}, {-1, true}},
    // Without UTF-8 the box is drawn with the terminal's line-drawing set.
    {"vt100", "C", {-1, false}, {-1, false}, {-1, true}},
};

// What differs between the screen and the menu with item selected, drawn as
// the terminal can; empty when they agree.
std::string look_mismatch(const PtyTerminal& term, const MenuTexts& texts, int selected,
                          const TerminalCase& terminal) {
  const auto rows = menu_rows(texts);
  for (int row = 1; row <= 25; ++row) {
    if (term.row_text(row) != rows[static_cast<std::size_t>(row - 1)]) {
      return "row " + std::to_string(row) + " should be\n  |" +
             rows[static_cast<std::size_t>(row - 1)] + "|";
    }
  }
  const auto check = [&](int row, int column, const Look& look) -> std::string {
    const CellInfo c = term.cell(row, column);
    if (c.foreground == look.foreground && c.bold == look.bold) return "";
    return "cell " + std::to_string(row) + "," + std::to_string(column) + " \"" + c.utf8 +
           "\" has colour " + std::to_string(c.foreground) + (c.bold ? " bold" : "") + ", not " +
           std::to_string(look.foreground) + (look.bold ? " bold" : "");
  };
  for (int column = 1; column <= 80; ++column) {
    for (const int row : {1, 21}) {
      if (std::string wrong = check(row, column, terminal.box); !wrong.empty()) return wrong;
    }
  }
  for (int row = 2; row <= 20; ++row) {
    for (const int column : {1, 80}) {
      if (std::string wrong = check(row, column, terminal.box); !wrong.empty()) return wrong;
    }
  }
  for (int k = 1; k <= kDone; ++k) {
    const CursorPosition at = item_place(k);
    const Look& look = k == selected ? terminal.highlight : terminal.item;
    for (std::size_t i = 0; i < texts[k].size(); ++i) {
      const int column = at.column + static_cast<int>(i);
      if (term.cell(at.row, column).utf8 == " ") continue;
      if (std::string wrong = check(at.row, column, look); !wrong.empty()) return wrong;
    }
  }
  return "";
}

// Waits until the menu shows texts with item selected, drawn as the terminal can.
::testing::AssertionResult wait_for_look(PtyTerminal& term, const MenuTexts& texts, int selected,
                                         const TerminalCase& terminal) {
  auto shown = term.wait_for([&] { return look_mismatch(term, texts, selected, terminal).empty(); },
                             "the menu, item " + std::to_string(selected) + " highlighted");
  if (!shown) return shown << look_mismatch(term, texts, selected, terminal);
  return shown;
}

TEST(TerminalTypes, EachDrawsTheMenuMovesRenamesAndSaves) {
  const std::string kName = "Renamed";
  // Each terminal has a folder and a program of its own: side by side.
  test::side_by_side(kTerminals, [&](const TerminalCase& terminal) {
    SCOPED_TRACE(std::string("TERM=") + terminal.term + ", LANG=" + terminal.lang);
    SampleDir sample;
    PtyOptions options = program_options(sample.dir);
    options.term = terminal.term;
    options.lang = terminal.lang;
    PtyTerminal term(options);
    MenuTexts texts;
    ASSERT_TRUE(wait_for_look(term, texts, 1, terminal));

    press(term, VTERM_KEY_DOWN);
    ASSERT_TRUE(wait_for_look(term, texts, 2, terminal));

    term.send("\r");
    ASSERT_TRUE(term.wait_for_text(22, 3, "Type a new name: "));
    EXPECT_EQ(term.cell(22, 3).foreground, terminal.highlight.foreground);
    EXPECT_EQ(term.cell(22, 3).bold, terminal.highlight.bold);
    term.send(kName);
    ASSERT_TRUE(term.wait_for_text(22, 20, kName));
    term.send("\r");
    texts[2] = "02. " + kName;
    ASSERT_TRUE(wait_for_look(term, texts, 2, terminal));

    press(term, VTERM_KEY_DOWN, kDone - 2);
    ASSERT_TRUE(wait_for_look(term, texts, kDone, terminal));
    term.send("\r");
    EXPECT_TRUE(ended_cleanly(term));
    EXPECT_TRUE(sample.file_is(sample.with_name(2, kName)));
    if (std::string(terminal.lang) == "C") {
      const std::string& sent = term.output();
      const bool high = std::any_of(sent.begin(), sent.end(),
                                    [](char b) { return static_cast<unsigned char>(b) > 0x7F; });
      EXPECT_FALSE(high) << "bytes above 0x7F sent without UTF-8";
    }
  });
}

}  // namespace
}  // namespace tibrask::e2e
