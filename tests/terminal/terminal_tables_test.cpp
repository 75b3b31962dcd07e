/*
 * Checks the lookups between PC console conventions and curses: colour numbers to cell styles, key
 * codes and typed characters to console key strings, bytes to glyphs for terminals without
 * Unicode, and the notice that asks for a larger terminal. Terminal abilities come in as plain
 * arguments, so no curses screen is opened and the tests can run in any order. NCURSES_NOMACROS
 * must come before the curses header, or names such as clear and erase would become macros.
 */
#include "platform/terminal_tables.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/console.hpp"

#define NCURSES_NOMACROS
#include <curses.h>

namespace tibrask {
namespace {

// ---- Colours -------------------------------------------------------------

TEST(ConsoleColours, BaseColoursMapToTheirCursesNumbers) {
  // The two numberings differ: console 1 is blue and 4 is red, while curses has red at 1 and blue
  // at 4; cyan and yellow trade 3 and 6 the same way. Passing console numbers straight through
  // would swap these colours.
  constexpr std::array<int, 8> kExpected = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  EXPECT_EQ(kCursesColourOfConsole, kExpected);
}

TEST(ConsoleColours, SixteenColoursUseTheBrightColoursForEightToFifteen) {
  const TerminalLook look{ColourDepth::kSixteen, true, true, true};
  for (int colour = 0; colour < 16; ++colour) {
    const CellStyle style = cell_style(colour, look);
    // Colour 9 has base 9 % 8 = 1, blue, which is curses 4, and the bright half adds 8, giving 12.
    // The other style members keep their defaults, so bold must not be set as well.
    EXPECT_EQ(style, (CellStyle{kCursesColourOfConsole[colour % 8] + (colour >= 8 ? 8 : 0)}))
        << "colour " << colour;
  }
}

// True when a style can be seen on the black background.
bool visible(const CellStyle& style) { return style.colour != COLOR_BLACK || style.reverse; }

// Colour 8 has black as its base, so with eight colours it needs another way to be seen, and it
// must still differ from grey 7 and white 15.
TEST(ConsoleColours, EightColoursKeepGreyDarkGreyAndWhiteApartAndVisible) {
  // Without dim, dark grey has to be told apart by some other member of the style, so both kinds
  // of terminal are tried.
  for (const bool has_dim : {true, false}) {
    const TerminalLook look{ColourDepth::kEight, has_dim, true, true};
    const CellStyle grey = cell_style(7, look);
    const CellStyle dark_grey = cell_style(8, look);
    const CellStyle white = cell_style(15, look);
    EXPECT_NE(grey, dark_grey) << "dim " << has_dim;
    EXPECT_NE(grey, white) << "dim " << has_dim;
    EXPECT_NE(dark_grey, white) << "dim " << has_dim;
    for (const CellStyle& style : {grey, dark_grey, white}) {
      EXPECT_TRUE(visible(style)) << "dim " << has_dim;
      EXPECT_LT(style.colour, 8);
    }
    EXPECT_EQ(dark_grey.dim, has_dim);
    EXPECT_EQ(white, (CellStyle{COLOR_WHITE, true}));
  }
}

TEST(ConsoleColours, EightColoursShowNineToFourteenAsBoldBaseColours) {
  const TerminalLook look{ColourDepth::kEight, true, true, true};
  for (int colour = 9; colour <= 14; ++colour) {
    // Colour 12 drops 8 to index 4, red, and is drawn bold. Colours 8 and 15 are left to the test
    // above, since 8 would come out as bold black.
    EXPECT_EQ(cell_style(colour, look), (CellStyle{kCursesColourOfConsole[colour - 8], true}))
        << "colour " << colour;
  }
}

TEST(ConsoleColours, WithoutColoursTheHighlightStillStandsOut) {
  struct Case {
    TerminalLook look;
    bool bold;
    bool reverse;
  };
  // The last two cases differ only in the third flag of the look, and that alone turns the
  // highlight from bold to reverse.
  const Case kCases[] = {
      {{ColourDepth::kNone, true, true, true}, true, false},
      {{ColourDepth::kNone, false, true, true}, true, false},
      {{ColourDepth::kNone, false, false, true}, false, true},
  };
  for (const Case& c : kCases) {
    const CellStyle highlight = cell_style(15, c.look);
    // Curses colours start at 0, so -1 cannot be mistaken for black.
    EXPECT_EQ(highlight.colour, -1);
    EXPECT_EQ(highlight.bold, c.bold);
    EXPECT_EQ(highlight.reverse, c.reverse);
    EXPECT_NE(highlight, cell_style(7, c.look));
    EXPECT_NE(highlight, cell_style(8, c.look));
    EXPECT_EQ(cell_style(8, c.look).dim, c.look.has_dim);
  }
}

TEST(ConsoleColours, SixteenToThirtyOneBlinkAndOtherwiseMatchTheirBaseColour) {
  for (const ColourDepth depth : {ColourDepth::kSixteen, ColourDepth::kEight, ColourDepth::kNone}) {
    const TerminalLook look{depth, true, true, true};
    for (int colour = 0; colour < 16; ++colour) {
      // Adding 16 sets only the blink: 17 is blinking blue, with 1 as its steady form.
      CellStyle blinking = cell_style(colour + 16, look);
      EXPECT_TRUE(blinking.blink);
      EXPECT_FALSE(cell_style(colour, look).blink);
      // Clearing the one expected difference lets the whole-struct comparison prove that nothing
      // else changed.
      blinking.blink = false;
      EXPECT_EQ(blinking, cell_style(colour, look)) << "colour " << colour;
    }
  }
}

// ---- Keys ----------------------------------------------------------------

TEST(KeyCodes, FunctionKeysBecomeConsoleKeys) {
  struct Case {
    int code;
    std::string key;
  };
  // Several curses codes share one console key: KEY_HOME, KEY_FIND and KEY_A1 all give 71, and a
  // shifted arrow gives the same key as the plain one. F1 to F10 run from 59 to 68, but F11 and
  // F12 jump to 133 and 134, so a single formula of 58 plus the number would fail for them.
  const Case kCases[] = {
      {KEY_UP, extended_key(72)},      {KEY_DOWN, extended_key(80)},
      {KEY_LEFT, extended_key(75)},    {KEY_RIGHT, extended_key(77)},
      {KEY_HOME, extended_key(71)},    {KEY_END, extended_key(79)},
      {KEY_PPAGE, extended_key(73)},   {KEY_NPAGE, extended_key(81)},
      {KEY_IC, extended_key(82)},      {KEY_DC, extended_key(83)},
      {KEY_FIND, extended_key(71)},    {KEY_SELECT, extended_key(79)},
      {KEY_A1, extended_key(71)},      {KEY_C1, extended_key(79)},
      {KEY_SLEFT, extended_key(75)},   {KEY_SRIGHT, extended_key(77)},
      {KEY_F(1), extended_key(59)},    {KEY_F(5), extended_key(63)},
      {KEY_F(10), extended_key(68)},   {KEY_F(11), extended_key(133)},
      {KEY_F(12), extended_key(134)},  {KEY_ENTER, "\r"},
      {KEY_BACKSPACE, "\b"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(key_for_code(c.code), std::optional<std::string>(c.key)) << "code " << c.code;
  }
}

TEST(KeyCodes, UnknownCodesGiveNothing) {
  // F13 is the first function key past the mapped range; the mouse and resize codes report events,
  // not keys.
  for (const int code : {KEY_MOUSE, KEY_RESIZE, KEY_F(13), KEY_F(24), KEY_PRINT, KEY_B2}) {
    EXPECT_EQ(key_for_code(code), std::nullopt) << "code " << code;
  }
}

TEST(TypedCharacters, BecomeConsoleKeys) {
  constexpr int kEraseIsCtrlU = 0x15;
  struct Case {
    char32_t ch;
    int erase_char;
    TypedKey expected;
  };
  // 0x7F and \b give a backspace even when the erase character is something else, while 0x15 does
  // so only when it is the erase character and otherwise stays Ctrl+U. An erase_char of -1 matches
  // no character. Characters beyond ASCII become their code page 437 byte, as U+00E9 becomes 0x82;
  // those without one, such as the euro sign, give an empty key with the second member set.
  const Case kCases[] = {
      {U'\r', 127, {"\r"}},       {U'\n', 127, {"\r"}},
      {0x7F, 8, {"\b"}},          {U'\b', 127, {"\b"}},
      {kEraseIsCtrlU, kEraseIsCtrlU, {"\b"}},
      {kEraseIsCtrlU, 127, {"\x15"}},
      {U'\t', 127, {"\t"}},       {0x03, 127, {"\x03"}},
      {0x1A, 127, {"\x1a"}},      {0x1B, 127, {"\x1b"}},
      {U' ', 127, {" "}},         {U'a', 127, {"a"}},
      {U'~', -1, {"~"}},          {U'\u00E9', 127, {"\x82"}},
      {U'\u00A0', 127, {"\xff"}}, {U'\u2500', 127, {"\xc4"}},
      {U'\u263A', 127, {"\x01"}}, {U'\u20AC', 127, {"", true}},
      {U'\U0001F600', 127, {"", true}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(key_for_char(c.ch, c.erase_char), c.expected)
        << "U+" << std::hex << static_cast<unsigned>(c.ch);
  }
  // Ctrl+@ types the null character, which the PC keyboard reports as an
  // extended key; a lone 0 would leave the key string without its scan code.
  EXPECT_EQ(key_for_char(0, 127), (TypedKey{extended_key(3)}));
}

TEST(KeySequences, EveryExtraSequenceIsAnEscapeSequenceForAKnownKey) {
  std::set<std::string_view> seen;
  for (const KeySequence& entry : extra_key_sequences()) {
    // The shortest form is three bytes, such as escape, O, H. This must be an ASSERT, because the
    // lines below index the sequence and call substr(1), which throws on an empty view.
    ASSERT_GE(entry.sequence.size(), 3u);
    EXPECT_EQ(entry.sequence[0], '\x1b');
    // insert reports false for a sequence already seen, so one sequence cannot stand for two keys.
    // The messages drop the first byte to keep a raw escape out of the test output.
    EXPECT_TRUE(seen.insert(entry.sequence).second) << "twice: " << entry.sequence.substr(1);
    // A code that key_for_code does not know would let the sequence be recognised and then yield
    // no key.
    EXPECT_TRUE(key_for_code(entry.code).has_value()) << entry.sequence.substr(1);
  }
}

TEST(KeySequences, HomeEndAndTheEditingKeysOfTmuxScreenAndXtermAreAllThere) {
  struct Case {
    std::string_view sequence;
    int code;
  };
  // Home and End each have four forms, because terminals differ and also switch between the [ and
  // O forms with the cursor key mode.
  const Case kCases[] = {
      {"\x1b[1~", KEY_HOME}, {"\x1b[7~", KEY_HOME}, {"\x1b[H", KEY_HOME},  {"\x1bOH", KEY_HOME},
      {"\x1b[4~", KEY_END},  {"\x1b[8~", KEY_END},  {"\x1b[F", KEY_END},   {"\x1bOF", KEY_END},
      {"\x1b[2~", KEY_IC},   {"\x1b[3~", KEY_DC},   {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
  };
  const std::span<const KeySequence> table = extra_key_sequences();
  for (const Case& c : kCases) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const KeySequence& e) { return e.sequence == c.sequence; });
    // Stops before found is dereferenced at the end of the table.
    ASSERT_NE(found, table.end()) << c.sequence.substr(1);
    EXPECT_EQ(found->code, c.code) << c.sequence.substr(1);
  }
}

// ---- Glyphs without Unicode ----------------------------------------------

TEST(NarrowGlyphs, BoxCharactersUseTheLineDrawingSet) {
  struct Case {
    std::uint8_t byte;
    char acs;
  };
  // The letters are those of the VT100 line-drawing set, which has single lines only, so
  // double-line bytes share them: 0xC9 and 0xDA are both the upper left corner 'l'.
  constexpr Case kCases[] = {
      {0xDA, 'l'}, {0xC4, 'q'}, {0xBF, 'k'}, {0xB3, 'x'}, {0xC0, 'm'}, {0xD9, 'j'},
      {0xC3, 't'}, {0xB4, 'u'}, {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'}, {0xC9, 'l'},
      {0xCD, 'q'}, {0xBA, 'x'}, {0xBC, 'j'}, {0xDB, '0'}, {0xB0, 'h'}, {0xB1, 'a'},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(narrow_glyph(c.byte).acs, c.acs) << "byte " << int{c.byte};
  }
}

TEST(NarrowGlyphs, AsciiIsItselfAndEverythingElseIsPrintable) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    const NarrowGlyph glyph = narrow_glyph(static_cast<std::uint8_t>(byte));
    EXPECT_GE(glyph.ascii, 0x20) << "byte " << byte;
    EXPECT_LE(glyph.ascii, 0x7E) << "byte " << byte;
    if (byte >= 0x20 && byte <= 0x7E) {
      EXPECT_EQ(glyph, (NarrowGlyph{static_cast<char>(byte), 0}));
    }
  }
  EXPECT_EQ(narrow_glyph(0x00), (NarrowGlyph{' ', 0}));
  EXPECT_EQ(narrow_glyph(0x82), (NarrowGlyph{'?', 0}));  // é
  EXPECT_EQ(narrow_glyph(0x01), (NarrowGlyph{'?', 0}));  // ☺
  // A byte can have both forms: the line-drawing set has a left arrow at ',', and the '?' remains
  // as its plain ASCII form.
  EXPECT_EQ(narrow_glyph(0x1B), (NarrowGlyph{'?', ','}));  // ←
}

// ---- The "too small" notice ----------------------------------------------

TEST(SizeNotice, NamesBothSizes) {
  // The flag chooses between the multiplication sign and a plain x.
  EXPECT_EQ(size_notice(60, 20, true), L"Tibrask: enlarge the terminal to 80 \u00D7 25 (it is 60 \u00D7 20)");
  EXPECT_EQ(size_notice(79, 25, false), L"Tibrask: enlarge the terminal to 80 x 25 (it is 79 x 25)");
}

TEST(SizeNotice, WrapsAtSpacesWithinTheWidth) {
  struct Case {
    std::wstring_view text;
    int width;
    std::vector<std::wstring> lines;
  };
  // At width 11 "enlarge the" fits exactly, 7 + 1 + 3. At width 7 the eight letters of "terminal"
  // exceed a line, so the word is split. Spaces at a break are dropped, even two in a row, and
  // width 0 gives no lines at all.
  const Case kCases[] = {
      {L"enlarge the terminal", 80, {L"enlarge the terminal"}},
      {L"enlarge the terminal", 11, {L"enlarge the", L"terminal"}},
      {L"enlarge the terminal", 7, {L"enlarge", L"the", L"termina", L"l"}},
      {L"a  b", 1, {L"a", L"b"}},
      {L"anything", 0, {}},
  };
  for (const Case& c : kCases) EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.width;
}

}  // namespace
}  // namespace tibrask
