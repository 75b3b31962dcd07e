// The menu on a sample resource file, on both programs: its layout and
// colours, the arrow keys, renaming, saving with "Done", leaving with Esc
// (once or with a double tap),
// typed characters, Ctrl+C at the prompt, a path in any characters, what a
// key costs, and names holding control bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/e2e/program_under_test.hpp"
#include "tests/support/side_by_side.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST_P(Menu, ShowsTheBoxAndAllNamesWithTheFirstHighlighted) {
  SampleDir sample;
  auto term = start(sample.dir);
  MenuTexts texts;
  ASSERT_TRUE(menu_shows(*term, texts, 1));
  // Nothing else comes after the first screen.
  ASSERT_TRUE(still_on(*term, texts, 1));

  // Spot checks that do not depend on the helpers above.
  EXPECT_EQ(term->text(1, 1, 3), "┌──");
  EXPECT_EQ(term->text(1, 79, 2), "─┐");
  EXPECT_EQ(term->text(10, 1, 1), "│");
  EXPECT_EQ(term->text(21, 79, 2), "─┘");
  EXPECT_EQ(foreground(term->cell(1, 1)), 7);
  EXPECT_EQ(foreground(term->cell(10, 80)), 7);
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
  for (const CellInfo& c : {term->cell(1, 1), term->cell(2, 3), term->cell(3, 3)}) {
    EXPECT_EQ(background(c), 0);
    EXPECT_FALSE(c.blink);
  }
  EXPECT_FALSE(term->cursor_visible());

  EXPECT_TRUE(esc_leaves_file_untouched(*term, sample));
}

TEST_P(Menu, ArrowKeysMoveTheHighlightOverTheThreeColumnsAndDone) {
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
  auto term = start(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(menu_shows(*term, texts, 1));
  int selected = 1;
  for (const Step& step : kWalk) {
    SCOPED_TRACE(step.name);
    if (step.bytes != nullptr) {
      term->send(step.bytes);
    } else {
      press(*term, step.key, step.count);
    }
    if (step.selected_after == selected) {
      ASSERT_TRUE(still_on(*term, texts, selected));
    } else {
      ASSERT_TRUE(menu_shows(*term, texts, step.selected_after));
    }
    selected = step.selected_after;
  }
  EXPECT_TRUE(esc_leaves_file_untouched(*term, sample));
}

// Renames, then "Done": the file differs from the sample in the renamed
// field only, which holds the typed text cut or padded to its width.
TEST_P(Menu, RenameThenDoneWritesTheFieldCutOrPaddedToItsWidth) {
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
    auto term = start(sample.dir);
    MenuTexts texts;
    ASSERT_TRUE(menu_shows(*term, texts, 1));
    ASSERT_TRUE(move_down(*term, texts, 1, c.entry));
    ASSERT_TRUE(rename_to(*term, texts, c.entry, c.text));
    ASSERT_TRUE(move_down(*term, texts, c.entry, kDone));
    term->send("\r");
    EXPECT_TRUE(ended_cleanly(*term));
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(term->row_text(row), std::string(80, ' '));
    EXPECT_TRUE(sample.file_is(sample.with_name(c.entry, c.text)));
  }
}

// Esc writes nothing, also after renames.
TEST_P(Menu, EscLeavesTheFileUnchanged) {
  // Each case has a folder and a program of its own: side by side.
  const bool kRenamed[] = {false, true};
  test::side_by_side(kRenamed, [&](bool renamed) {
    SCOPED_TRACE(renamed ? "after a rename" : "at once");
    SampleDir sample;
    auto term = start(sample.dir);
    MenuTexts texts;
    ASSERT_TRUE(menu_shows(*term, texts, 1));
    if (renamed) {
      ASSERT_TRUE(move_down(*term, texts, 1, 3));
      ASSERT_TRUE(rename_to(*term, texts, 3, "Zed"));
    }
    EXPECT_TRUE(esc_leaves_file_untouched(*term, sample));
  });
}

// A quick double tap of Esc, the second 60 ms after the first, ends the
// menu once: the file is untouched and neither Esc is left over for the
// shell to read after the program.
TEST_P(Menu, EscTwiceInQuickSuccessionEndsItAndLeavesNothingBehind) {
  SampleDir sample;
  auto term = start(sample.dir);
  MenuTexts texts;
  ASSERT_TRUE(menu_shows(*term, texts, 1));
  double_tap_esc(*term);
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_EQ(term->unread_input(), 0);
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

// Characters typed on the terminal arrive as UTF-8 or Unicode and are
// stored as their code page 437 bytes; one whose byte is a control byte
// rings the bell and is dropped.
TEST_P(Menu, TypedCharactersBecomeTheirCodePageBytes) {
  SampleDir sample;
  auto term = start(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(menu_shows(*term, texts, 1));
  ASSERT_TRUE(open_prompt(*term));
  term->send("\xC3\x9C");  // Ü, 0x9A
  term->send("n");
  term->send("\xE2\x99\xA5");  // ♥, whose byte 3 is Ctrl+C
  term->send("\xC3\xAF");      // ï, 0x8B
  ASSERT_TRUE(term->wait_for_text(22, 3, kPromptText + "Ünï"));
  ASSERT_TRUE(term->wait_for([&] { return term->bell_count() == 1; }, "one bell"));
  term->send("\r");
  ASSERT_TRUE(term->wait_for_text(2, 3, "01. Ünï    "));
  press(*term, VTERM_KEY_RIGHT, 2);
  press(*term, VTERM_KEY_DOWN, 18);
  ASSERT_TRUE(term->wait_for([&] { return term->cell(20, 63).foreground == 15; }, "Done"));
  term->send("\r");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.with_name(1, "\x9An\x8B")));
}

// Ctrl+C at the prompt (a byte on Unix, a console control event under
// wine) breaks it off: the line shows *Break*, nothing is saved, and a key
// after the report ends the program.
TEST_P(Menu, CtrlCAtThePromptBreaksOffAndEndsWithoutSaving) {
  SampleDir sample;
  auto term = start(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(menu_shows(*term, texts, 1));
  ASSERT_TRUE(open_prompt(*term));
  term->send("New");
  ASSERT_TRUE(term->wait_for_text(22, 3, kPromptText + "New"));
  term->send("\x03");
  ASSERT_TRUE(term->wait_for_text(22, 3, kPromptText + "New*Break*"));
  const auto closing = [&] { return term->screen_contains("Hit any key to return to system"); };
  ASSERT_TRUE(term->wait_for(closing, "the closing line"));
  EXPECT_TRUE(keep_pressing_until_the_end(*term));
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

// A line of 255 bytes wraps under the menu and scrolls it; a 256th byte is
// refused with the bell; after Enter the menu is whole again.
TEST_P(Menu, LongTypedLineWrapsScrollsAndIsCutToTheFieldWidth) {
  SampleDir sample;
  auto term = start(sample.dir);
  MenuTexts texts;
  ASSERT_TRUE(menu_shows(*term, texts, 1));
  ASSERT_TRUE(move_down(*term, texts, 1, 12));
  ASSERT_TRUE(open_prompt(*term));

  std::string line;
  for (int i = 0; i < 255; ++i) line += static_cast<char>('a' + i % 26);
  term->send(line);
  // 61 bytes fit after the prompt, 80 on each of rows 23 and 24, and the last
  // 34 go on a new row 24 after everything above has moved up one row.
  ASSERT_TRUE(term->wait_for_text(24, 1, line.substr(221) + std::string(46, ' ')));
  ASSERT_TRUE(term->wait_for(
      [&] {
        return term->cursor() == CursorPosition{24, 35};
      },
      "the cursor after the line"));
  EXPECT_EQ(term->row_text(21), "  " + kPromptText + line.substr(0, 61));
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
  // Backspace after it: the row loses the line's last letter, not a Z.
  term->send_key(VTERM_KEY_BACKSPACE);
  EXPECT_TRUE(term->wait_for_text(24, 1, line.substr(221, 33) + std::string(47, ' ')));
  line.pop_back();

  term->send("\r");
  texts[12] = "12. " + line.substr(0, 18);
  ASSERT_TRUE(menu_shows(*term, texts, 12));
  // wine's console may hide its cursor a moment after the redraw.
  EXPECT_TRUE(term->wait_for([&] { return !term->cursor_visible(); }, "the cursor hidden"));

  ASSERT_TRUE(move_down(*term, texts, 12, kDone));
  term->send("\r");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.with_name(12, line)));
}

// A path in characters outside every code page reaches the program whole
// (on Windows it is taken from the wide command line) and names the file
// edited.
TEST_P(Menu, APathInAnyCharactersOnTheCommandLineIsTheFileEdited) {
  TempDir dir;
  const std::string folder = "\xC3\x9Cn\xC3\xAF \xE2\x98\xBA \xF0\x9F\x98\x80";  // Ünï ☺ 😀
  fs::create_directory(dir.file(folder));
  const SampleOptions sample_options;
  write_sample(dir.file(folder + "/elma.res"), sample_options);
  SampleDir expected;  // the same sample, for its bytes and the renamed form

  PtyOptions run = options(dir);
  run.argv.push_back(folder + "/elma.res");
  PtyTerminal term(run);
  MenuTexts texts;
  ASSERT_TRUE(menu_shows(term, texts, 1));
  ASSERT_TRUE(rename_to(term, texts, 1, "Uni"));
  ASSERT_TRUE(go_to_done(term, texts, program().foreground));
  term.send("\r");
  EXPECT_TRUE(ended_cleanly(term));
  const auto bytes = read_file_bytes(dir.file(folder + "/elma.res"));
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(*bytes == expected.with_name(1, "Uni")) << "the file in the folder was not saved";
  EXPECT_FALSE(fs::exists(dir.file("elma.res")));
}

// An arrow key rewrites a few items, not the screen, and an idle menu
// writes nothing at all.
TEST_P(Menu, OneKeySendsOnlyTheChangedItemsAndIdleSendsNothing) {
  SampleDir sample;
  auto term = start(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(menu_shows(*term, texts, 1));
  // A frame's end shows as silence (and, for the Unix program, as the
  // program waiting for input again), so the counts are taken after it. The
  // idle second is the first frame's quiet 300 ms and 700 more.
  // Timed rule: an idle menu writes nothing, over the first 300 ms.
  ASSERT_TRUE(term->wait_quiet(300ms));
  const std::size_t whole_screen = term->bytes_total();

  term->mark();
  // Timed rule: an idle menu writes nothing, over the rest of its second.
  term->pump_for(700ms);
  EXPECT_EQ(term->bytes_since_mark(), 0u) << escape_bytes(term->output_since_mark());

  term->mark();
  press(*term, VTERM_KEY_DOWN);
  ASSERT_TRUE(menu_shows(*term, texts, 2));
  // The end of the key's frame: the program waits for input again, or,
  // where that cannot be seen, a quiet period.
  if (program().idle_visible) {
    ASSERT_TRUE(term->wait_idle());
  } else {
    // Timed rule: as above, under wine silence is the only sign that the
    // frame has ended.
    ASSERT_TRUE(term->wait_quiet(300ms));
  }
  const std::size_t one_key = term->bytes_since_mark();
  EXPECT_GT(one_key, 0u);
  EXPECT_LT(one_key, 200u) << escape_bytes(term->output_since_mark());
  EXPECT_LT(one_key * 8, whole_screen) << escape_bytes(term->output_since_mark());

  EXPECT_TRUE(esc_leaves_file_untouched(*term, sample));
}

// Names holding terminal control bytes (escape sequences, C0 and C1
// controls, NUL, DEL) are drawn as their code page 437 glyphs, or as "?" or
// a line-drawing look-alike where the locale has no such characters; none
// of them reaches the terminal as a control.
TEST_P(Menu, ControlBytesInNamesAreShownAsGlyphsAndNeverSentAsControls) {
  // Field 1 is 7 bytes wide, field 2 ten.
  const std::string osc_title = std::string("\x1b]2;\x01\x9b\x7f", 7);
  const std::string clear_and_reset = std::string(
      "\x1b[2J\x1b"
      "c\x90\x9d\0\x7f",
      10);
  struct Case {
    const char* lang;
    const char* first;   // how item 1 shows
    const char* second;  // how item 2 shows
    bool ascii_only;     // no byte above 0x7F may reach the terminal
  };
  const Case kCases[] = {
      {"C.UTF-8", "01. ←]2;☺¢⌂", "02. ←[2J←cÉ¥ ⌂", false},
      // Without UTF-8 the arrow glyph of ESC is the line-drawing set's arrow.
      {"C", "01. <]2;???", "02. <[2J<c?? ?", true},
  };
  // Each locale has a folder and a program of its own: side by side.
  test::side_by_side(kCases, [&](const Case& c) {
    const auto& locales = program().locales;
    if (std::find(locales.begin(), locales.end(), c.lang) == locales.end()) return;
    SCOPED_TRACE(c.lang);
    SampleDir sample;
    std::vector<std::uint8_t> crafted = sample.with_name(1, osc_title);
    const std::size_t base =
        static_cast<std::size_t>(sample.options.marker_position - 1 + kBaseOffset);
    std::copy(clear_and_reset.begin(), clear_and_reset.end(),
              crafted.begin() + static_cast<std::ptrdiff_t>(base + kFieldSpecs[1].offset));
    test::write_file_bytes(sample.dir.file("elma.res"), crafted);
    PtyOptions run = options(sample.dir);
    run.lang = c.lang;
    PtyTerminal term(run);
    ASSERT_TRUE(term.wait_for_text(2, 3, c.first));
    ASSERT_TRUE(term.wait_for_text(3, 3, c.second));
    EXPECT_TRUE(term.wait_for(
        [&] { return term.cell(2, 3).foreground == 15 && term.cell(3, 3).foreground == 8; },
        "the first entry highlighted"));
    // Down as a sentinel: once the highlight has moved, all that the first
    // screen wrote has been read.
    term.send_key(VTERM_KEY_DOWN);
    ASSERT_TRUE(term.wait_for(
        [&] { return term.cell(2, 3).foreground == 8 && term.cell(3, 3).foreground == 15; },
        "the highlight moved to the second entry"));
    EXPECT_TRUE(term.wait_for_text(2, 3, c.first));
    EXPECT_TRUE(term.wait_for_text(3, 3, c.second));
    // The rest of the menu stands: nothing was cleared or reset.
    EXPECT_EQ(term.text(2, 31, 15), "20. Upside Down");
    EXPECT_EQ(term.text(20, 63, 4), "Done");
    EXPECT_EQ(term.bell_count(), 0);

    const std::string& sent = term.output();
    EXPECT_EQ(sent.find("\x1b]"), std::string::npos) << escape_bytes(sent);
    EXPECT_EQ(sent.find("\x1b"
                        "c"),
              std::string::npos)
        << escape_bytes(sent);
    if (c.ascii_only) {
      const bool high = std::any_of(sent.begin(), sent.end(),
                                    [](char b) { return static_cast<unsigned char>(b) > 0x7F; });
      EXPECT_FALSE(high) << escape_bytes(sent);
    }
    term.send("\x1b");
    EXPECT_TRUE(ended_cleanly(term));
    EXPECT_TRUE(sample.file_is(crafted));
  });
}

INSTANTIATE_TEST_SUITE_P(, Menu, ::testing::Values(&program_under_test()), program_name);

}  // namespace
}  // namespace tibrask::e2e
