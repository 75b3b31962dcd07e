// The menu on a sample resource file: its layout and colours, the arrow keys,
// renaming, saving with "Done", leaving with Esc, and what a key costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/e2e/program.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kDone = 56;

// Screen row and column of menu item k: three columns of 19, 19 and 17
// entries, "Done" at the foot of the third.
CursorPosition item_place(int item) {
  if (item <= 19) return {item + 1, 3};
  if (item <= 38) return {item - 18, 31};
  if (item <= 55) return {item - 37, 59};
  return {20, 59};
}

// The 56 texts of the menu, from the names a sample file holds.
struct MenuTexts {
  std::array<std::string, kDone + 1> text;  // 1-based

  MenuTexts() {
    for (int k = 1; k <= 55; ++k) {
      char prefix[8];
      std::snprintf(prefix, sizeof prefix, "%02d. ", k);
      text[static_cast<std::size_t>(k)] = prefix + std::string(kDefaultNames[k - 1]);
    }
    text[kDone] = "    Done";
  }
  std::string& operator[](int k) { return text[static_cast<std::size_t>(k)]; }
  const std::string& operator[](int k) const { return text[static_cast<std::size_t>(k)]; }
};

// The UTF-8 rows the menu screen shows.
std::array<std::string, 25> menu_rows(const MenuTexts& texts) {
  std::array<std::u32string, 25> grid;
  grid[0] = U"\u250C" + std::u32string(78, U'\u2500') + U"\u2510";
  for (int row = 2; row <= 20; ++row) grid[row - 1] = U"\u2502" + std::u32string(78, U' ') + U"\u2502";
  grid[20] = U"\u2514" + std::u32string(78, U'\u2500') + U"\u2518";
  for (int row = 22; row <= 25; ++row) grid[row - 1] = std::u32string(80, U' ');
  for (int k = 1; k <= kDone; ++k) {
    const CursorPosition at = item_place(k);
    const std::string& t = texts[k];
    for (std::size_t i = 0; i < t.size(); ++i) {
      grid[at.row - 1][at.column - 1 + i] = static_cast<unsigned char>(t[i]);
    }
  }
  std::array<std::string, 25> rows;
  for (int r = 0; r < 25; ++r) {
    for (char32_t c : grid[r]) {
      if (c < 0x80) {
        rows[r] += static_cast<char>(c);
      } else {  // the box characters: three bytes each in UTF-8
        rows[r] += static_cast<char>(0xE0 | (c >> 12));
        rows[r] += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        rows[r] += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  }
  return rows;
}

// What differs between the screen and the menu with item selected
// highlighted; empty when they agree. Colours: box 7, items 8, the
// highlighted item 15 and nothing else in 15.
std::string menu_mismatch(const PtyTerminal& term, const MenuTexts& texts, int selected) {
  const auto rows = menu_rows(texts);
  for (int row = 1; row <= 25; ++row) {
    if (term.row_text(row) != rows[row - 1]) {
      return "row " + std::to_string(row) + " should be\n  |" + rows[row - 1] + "|";
    }
  }
  // Colour expected at each non-blank cell.
  std::array<std::array<int, 81>, 26> colour{};
  for (int column = 1; column <= 80; ++column) colour[1][column] = colour[21][column] = 7;
  for (int row = 2; row <= 20; ++row) colour[row][1] = colour[row][80] = 7;
  for (int k = 1; k <= kDone; ++k) {
    const CursorPosition at = item_place(k);
    for (std::size_t i = 0; i < texts[k].size(); ++i) {
      colour[at.row][at.column + static_cast<int>(i)] = k == selected ? 15 : 8;
    }
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const CellInfo c = term.cell(row, column);
      if (c.utf8 == " ") continue;
      if (c.foreground != colour[row][column]) {
        return "cell " + std::to_string(row) + "," + std::to_string(column) + " \"" + c.utf8 +
               "\" has colour " + std::to_string(c.foreground) + ", not " +
               std::to_string(colour[row][column]) + " (highlight on item " +
               std::to_string(selected) + ")";
      }
    }
  }
  return "";
}

// Waits until the menu shows texts with item selected highlighted.
::testing::AssertionResult wait_for_menu(PtyTerminal& term, const MenuTexts& texts, int selected,
                                         Milliseconds timeout = kDefaultTimeout) {
  auto shown = term.wait_for([&] { return menu_mismatch(term, texts, selected).empty(); },
                             "the menu, item " + std::to_string(selected) + " highlighted",
                             timeout);
  if (!shown) return shown << menu_mismatch(term, texts, selected);
  return shown;
}

// A test directory holding a sample resource file.
struct SampleDir {
  TempDir dir;
  SampleOptions options;
  std::vector<std::uint8_t> bytes;

  SampleDir() {
    bytes = make_sample(options);
    write_sample(dir.file("elma.res"), options);
  }
  // The file's bytes with field k holding text cut or padded to its width.
  std::vector<std::uint8_t> with_name(int k, const std::string& text) const {
    std::vector<std::uint8_t> expected = bytes;
    const FieldSpec& field = kFieldSpecs[static_cast<std::size_t>(k - 1)];
    const std::size_t first =
        static_cast<std::size_t>(options.marker_position - 1 + kBaseOffset + field.offset);
    for (int i = 0; i < field.width; ++i) {
      expected[first + static_cast<std::size_t>(i)] =
          i < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[i]) : ' ';
    }
    return expected;
  }
  ::testing::AssertionResult file_is(const std::vector<std::uint8_t>& expected) const {
    const auto actual = read_file_bytes(dir.file("elma.res"));
    if (!actual) return ::testing::AssertionFailure() << "elma.res cannot be read";
    if (actual->size() != expected.size()) {
      return ::testing::AssertionFailure()
             << "elma.res has " << actual->size() << " bytes, not " << expected.size();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if ((*actual)[i] != expected[i]) {
        return ::testing::AssertionFailure()
               << "elma.res differs first at byte " << i + 1 << ": "
               << int{(*actual)[i]} << " instead of " << int{expected[i]};
      }
    }
    return ::testing::AssertionSuccess();
  }
};

// Types key n times.
void press(PtyTerminal& term, VTermKey key, int n = 1) {
  for (int i = 0; i < n; ++i) term.send_key(key);
}

// Moves the highlight down from item from to item to.
::testing::AssertionResult go_down_to(PtyTerminal& term, const MenuTexts& texts, int from,
                                      int to) {
  press(term, VTERM_KEY_DOWN, to - from);
  return wait_for_menu(term, texts, to);
}

// Enter on entry k (selected), types text at the prompt and accepts it; the
// label of k becomes its prefix and text cut to the field width.
::testing::AssertionResult rename(PtyTerminal& term, MenuTexts& texts, int k,
                                  const std::string& text) {
  term.send("\r");
  auto prompt = term.wait_for_text(22, 3, "Type a new name: ");
  if (!prompt) return prompt;
  if (term.cell(22, 3).foreground != 15) {
    return ::testing::AssertionFailure() << "prompt not in colour 15\n" << term.dump();
  }
  term.send(text);
  term.send("\r");
  const std::size_t width = kDefaultNames[static_cast<std::size_t>(k - 1)].size();
  texts[k] = texts[k].substr(0, 4) + text.substr(0, width);
  return wait_for_menu(term, texts, k);
}

TEST(Menu, ShowsTheBoxAndAllNamesWithTheFirstHighlighted) {
  SampleDir sample;
  auto term = start_program(sample.dir);
  MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  ASSERT_TRUE(term->wait_quiet(200ms));

  // Spot checks that do not depend on the helpers above.
  EXPECT_EQ(term->text(1, 1, 3), "┌──");
  EXPECT_EQ(term->text(1, 79, 2), "─┐");
  EXPECT_EQ(term->cell(1, 1).foreground, 7);
  EXPECT_EQ(term->text(2, 3, 11), "01. Warm Up");
  EXPECT_EQ(term->cell(2, 3).foreground, 15);
  EXPECT_EQ(term->text(3, 3, 14), "02. Flat Track");
  EXPECT_EQ(term->cell(3, 3).foreground, 8);
  EXPECT_EQ(term->text(2, 31, 15), "20. Upside Down");
  EXPECT_EQ(term->text(2, 59, 11), "39. Haircut");
  EXPECT_EQ(term->text(20, 63, 4), "Done");
  EXPECT_EQ(term->cell(20, 63).foreground, 8);
  EXPECT_EQ(term->text(19, 59, 21), std::string(21, ' '));
  for (int row = 22; row <= 25; ++row) EXPECT_EQ(term->row_text(row), std::string(80, ' '));
  EXPECT_FALSE(term->cursor_visible());

  term->send("\x1b");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

TEST(Menu, ArrowKeysMoveTheHighlightOverTheThreeColumnsAndDone) {
  struct Step {
    const char* name;
    VTermKey key;  // VTERM_KEY_NONE: type bytes instead
    int count;
    int selected_after;
    const char* bytes = nullptr;
  };
  const Step kWalk[] = {
      {"Up on 1", VTERM_KEY_UP, 1, 1},
      {"Left in the first column", VTERM_KEY_LEFT, 1, 1},
      {"Down", VTERM_KEY_DOWN, 1, 2},
      {"Right to the second column", VTERM_KEY_RIGHT, 1, 21},
      {"Right to the third column", VTERM_KEY_RIGHT, 1, 40},
      {"Right in the third column", VTERM_KEY_RIGHT, 1, 40},
      {"Left back", VTERM_KEY_LEFT, 2, 2},
      {"Down to the foot of the first column", VTERM_KEY_DOWN, 17, 19},
      {"Down from 19 to the top of the second", VTERM_KEY_DOWN, 1, 20},
      {"Up from 20", VTERM_KEY_UP, 1, 19},
      {"Right from 19", VTERM_KEY_RIGHT, 1, 38},
      {"Right from 38 to Done", VTERM_KEY_RIGHT, 1, 56},
      {"Right on Done", VTERM_KEY_RIGHT, 1, 56},
      {"Down on Done", VTERM_KEY_DOWN, 1, 56},
      {"Left from Done to 38", VTERM_KEY_LEFT, 1, 38},
      {"Down from 38 to 39", VTERM_KEY_DOWN, 1, 39},
      {"Up from 39 to 38", VTERM_KEY_UP, 1, 38},
      {"Up to 37", VTERM_KEY_UP, 1, 37},
      {"Right on 37: row 19 of the third column is empty", VTERM_KEY_RIGHT, 1, 37},
      {"Left from 37", VTERM_KEY_LEFT, 1, 18},
      {"Right to 37", VTERM_KEY_RIGHT, 1, 37},
      {"Down to 55", VTERM_KEY_DOWN, 18, 55},
      {"Down from 55 to Done", VTERM_KEY_DOWN, 1, 56},
      {"Up from Done over the empty row", VTERM_KEY_UP, 1, 55},
      {"Left from 55", VTERM_KEY_LEFT, 1, 36},
      {"Home", VTERM_KEY_HOME, 1, 36},
      {"End", VTERM_KEY_END, 1, 36},
      {"Page Down", VTERM_KEY_PAGEDOWN, 1, 36},
      {"Page Up", VTERM_KEY_PAGEUP, 1, 36},
      {"Insert", VTERM_KEY_INS, 1, 36},
      {"Delete", VTERM_KEY_DEL, 1, 36},
      {"F1", function_key(1), 1, 36},
      {"F12", function_key(12), 1, 36},
      {"Tab", VTERM_KEY_TAB, 1, 36},
      {"Backspace", VTERM_KEY_BACKSPACE, 1, 36},
      {"letters, digits and space", VTERM_KEY_NONE, 1, 36, "xQ7 "},
      {"Up after the ignored keys", VTERM_KEY_UP, 1, 35},
  };
  SampleDir sample;
  auto term = start_program(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  for (const Step& step : kWalk) {
    SCOPED_TRACE(step.name);
    if (step.bytes != nullptr) {
      term->send(step.bytes);
    } else {
      press(*term, step.key, step.count);
    }
    ASSERT_TRUE(term->wait_quiet(100ms));
    ASSERT_TRUE(wait_for_menu(*term, texts, step.selected_after));
  }
  term->send("\x1b");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

// Renames, then "Done": the file differs from the sample in the renamed
// field only, which holds the typed text cut or padded to its width.
TEST(Menu, RenameThenDoneWritesTheFieldCutOrPaddedToItsWidth) {
  struct Case {
    const char* name;
    int entry;
    std::string text;
  };
  const Case kCases[] = {
      {"short name padded", 12, "abc"},
      {"long name cut", 8, "abcdef"},
      {"empty name", 5, ""},
      {"exactly the width, leading spaces kept", 40, "  Double Trip!"},
      {"last entry", 55, "Zz"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SampleDir sample;
    auto term = start_program(sample.dir);
    MenuTexts texts;
    ASSERT_TRUE(wait_for_menu(*term, texts, 1));
    ASSERT_TRUE(go_down_to(*term, texts, 1, c.entry));
    ASSERT_TRUE(rename(*term, texts, c.entry, c.text));
    ASSERT_TRUE(go_down_to(*term, texts, c.entry, kDone));
    term->send("\r");
    EXPECT_TRUE(ended_cleanly(*term));
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(term->row_text(row), std::string(80, ' '));
    EXPECT_TRUE(sample.file_is(sample.with_name(c.entry, c.text)));
  }
}

// Esc writes nothing, also after renames.
TEST(Menu, EscLeavesTheFileUnchanged) {
  for (bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "after a rename" : "at once");
    SampleDir sample;
    auto term = start_program(sample.dir);
    MenuTexts texts;
    ASSERT_TRUE(wait_for_menu(*term, texts, 1));
    if (renamed) {
      ASSERT_TRUE(go_down_to(*term, texts, 1, 3));
      ASSERT_TRUE(rename(*term, texts, 3, "Zed"));
    }
    term->send("\x1b");
    EXPECT_TRUE(ended_cleanly(*term));
    EXPECT_TRUE(sample.file_is(sample.bytes));
  }
}

// A line of 255 bytes wraps under the menu and scrolls it; a 256th byte is
// refused with the bell; after Enter the menu is whole again.
TEST(Menu, LongTypedLineWrapsScrollsAndIsCutToTheFieldWidth) {
  SampleDir sample;
  auto term = start_program(sample.dir);
  MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  ASSERT_TRUE(go_down_to(*term, texts, 1, 12));
  term->send("\r");
  ASSERT_TRUE(term->wait_for_text(22, 3, "Type a new name: "));

  std::string line;
  for (int i = 0; i < 255; ++i) line += static_cast<char>('a' + i % 26);
  term->send(line);
  // 61 bytes fit after the prompt, 80 on each of rows 23 and 24, and the last
  // 34 go on a new row 24 after everything above has moved up one row.
  ASSERT_TRUE(term->wait_for_text(24, 1, line.substr(221) + std::string(46, ' ')));
  ASSERT_TRUE(term->wait_quiet(200ms));
  EXPECT_EQ(term->row_text(21), "  Type a new name: " + line.substr(0, 61));
  EXPECT_EQ(term->row_text(22), line.substr(61, 80));
  EXPECT_EQ(term->row_text(23), line.substr(141, 80));
  EXPECT_EQ(term->row_text(25), std::string(80, ' '));
  // The menu, box bottom included, has moved up one row.
  const auto menu = menu_rows(texts);
  for (int row = 1; row <= 20; ++row) {
    EXPECT_EQ(term->row_text(row), menu[static_cast<std::size_t>(row)]) << "row " << row;
  }
  EXPECT_EQ(term->cursor(), (CursorPosition{24, 35}));
  EXPECT_TRUE(term->cursor_visible());
  EXPECT_EQ(term->cell(21, 3).foreground, 15);
  EXPECT_EQ(term->cell(24, 1).foreground, 15);

  const int bells = term->bell_count();
  term->send("Z");
  ASSERT_TRUE(term->wait_for([&] { return term->bell_count() > bells; }, "the bell"));
  ASSERT_TRUE(term->wait_quiet(100ms));
  EXPECT_EQ(term->row_text(24), line.substr(221) + std::string(46, ' '));

  term->send("\r");
  texts[12] = "12. " + line.substr(0, 18);
  ASSERT_TRUE(wait_for_menu(*term, texts, 12));
  EXPECT_FALSE(term->cursor_visible());

  ASSERT_TRUE(go_down_to(*term, texts, 12, kDone));
  term->send("\r");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.with_name(12, line)));
}

// An arrow key rewrites a few items, not the screen, and an idle menu
// writes nothing at all.
TEST(Menu, OneKeySendsOnlyTheChangedItemsAndIdleSendsNothing) {
  SampleDir sample;
  auto term = start_program(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  ASSERT_TRUE(term->wait_quiet(300ms));
  const std::size_t whole_screen = term->bytes_total();

  term->mark();
  term->pump_for(1s);
  EXPECT_EQ(term->bytes_since_mark(), 0u) << escape_bytes(term->output_since_mark());

  term->mark();
  press(*term, VTERM_KEY_DOWN);
  ASSERT_TRUE(wait_for_menu(*term, texts, 2));
  ASSERT_TRUE(term->wait_quiet(300ms));
  const std::size_t one_key = term->bytes_since_mark();
  EXPECT_GT(one_key, 0u);
  EXPECT_LT(one_key, 200u) << escape_bytes(term->output_since_mark());
  EXPECT_LT(one_key * 8, whole_screen) << escape_bytes(term->output_since_mark());

  term->send("\x1b");
  EXPECT_TRUE(ended_cleanly(*term));
}

// Names holding terminal control bytes (escape sequences, C1 controls, NUL,
// DEL) are drawn as their code page 437 glyphs, or as "?" or a line-drawing
// look-alike where the locale has no such characters; none of them reaches
// the terminal as a control.
TEST(Menu, ControlBytesInNamesAreShownAsGlyphsAndNeverSentAsControls) {
  // Field 1 is 7 bytes wide, field 2 ten.
  const std::string osc_title = "\x1b]2;pw\x9b";
  const std::string clear_and_reset = std::string("\x1b[2J\x1b" "c\x90\x9d\0\x7f", 10);
  struct Case {
    const char* lang;
    const char* first;   // how item 1 shows
    const char* second;  // how item 2 shows
    bool ascii_only;     // no byte above 0x7F may reach the terminal
  };
  const Case cases[] = {
      {"C.UTF-8", "01. ←]2;pw¢", "02. ←[2J←cÉ¥ ⌂", false},
      // Without UTF-8 the arrow glyph of ESC is the line-drawing set's arrow.
      {"C", "01. <]2;pw?", "02. <[2J<c?? ?", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    SampleDir sample;
    std::vector<std::uint8_t> crafted = sample.with_name(1, osc_title);
    const std::size_t base = static_cast<std::size_t>(sample.options.marker_position - 1 + kBaseOffset);
    std::copy(clear_and_reset.begin(), clear_and_reset.end(),
              crafted.begin() + static_cast<std::ptrdiff_t>(base + kFieldSpecs[1].offset));
    {
      std::ofstream out(sample.dir.file("elma.res"), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(crafted.data()),
                static_cast<std::streamsize>(crafted.size()));
    }
    PtyOptions options = program_options(sample.dir);
    options.lang = c.lang;
    PtyTerminal term(options);
    ASSERT_TRUE(term.wait_for_text(2, 3, c.first));
    ASSERT_TRUE(term.wait_for_text(3, 3, c.second));
    ASSERT_TRUE(term.wait_quiet(200ms));
    EXPECT_EQ(term.cell(2, 3).foreground, 15);
    EXPECT_EQ(term.cell(3, 3).foreground, 8);
    // The rest of the menu stands: nothing was cleared or reset.
    EXPECT_EQ(term.text(2, 31, 15), "20. Upside Down");
    EXPECT_EQ(term.text(20, 63, 4), "Done");

    const std::string& sent = term.output();
    EXPECT_EQ(sent.find("\x1b]"), std::string::npos) << escape_bytes(sent);
    EXPECT_EQ(sent.find("\x1b" "c"), std::string::npos) << escape_bytes(sent);
    if (c.ascii_only) {
      const bool high = std::any_of(sent.begin(), sent.end(),
                                    [](char b) { return static_cast<unsigned char>(b) > 0x7F; });
      EXPECT_FALSE(high) << escape_bytes(sent);
    }
    term.send("\x1b");
    EXPECT_TRUE(ended_cleanly(term));
    EXPECT_TRUE(sample.file_is(crafted));
  }
}

}  // namespace
}  // namespace tibrask::e2e
