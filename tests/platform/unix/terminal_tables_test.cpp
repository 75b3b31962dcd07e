// The backend's pure decisions, shown by what they must achieve on a
// terminal: colours that can be seen and told apart, and stand-ins for
// glyphs the locale cannot show.
#include "platform/unix/terminal_tables.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/text_console.hpp"

namespace tibrask {
namespace {

// ---- Colours -------------------------------------------------------------

// The console colours the menu draws with: the box in grey, the items in
// dark grey and the highlight in white.
constexpr int kGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kWhite = 15;
// The curses number of black, the background of every cell.
constexpr int kBlack = kCursesColourOfConsole[0];

// Every terminal look: each depth with each set of attributes offered.
std::vector<TerminalLook> every_look() {
  std::vector<TerminalLook> looks;
  for (const ColourDepth depth : {ColourDepth::kSixteen, ColourDepth::kEight, ColourDepth::kNone}) {
    for (int offered = 0; offered < 8; ++offered) {
      looks.push_back(
          TerminalLook{depth, (offered & 1) != 0, (offered & 2) != 0, (offered & 4) != 0});
    }
  }
  return looks;
}

// A look as text, for failure messages.
std::string describe(const TerminalLook& look) {
  const char* depth = look.depth == ColourDepth::kSixteen ? "16 colours"
                      : look.depth == ColourDepth::kEight ? "8 colours"
                                                          : "no colours";
  return std::string(depth) + (look.has_dim ? ", dim" : "") + (look.has_bold ? ", bold" : "") +
         (look.has_reverse ? ", reverse" : "");
}

// What the terminal actually shows of a style: attributes it does not offer
// are dropped.
CellStyle shown(CellStyle style, const TerminalLook& look) {
  style.dim = style.dim && look.has_dim;
  style.bold = style.bold && look.has_bold;
  style.reverse = style.reverse && look.has_reverse;
  return style;
}

// True when text in this style can be seen on the black background.
bool visible(const CellStyle& style) { return style.colour != kBlack || style.reverse; }

TEST(ConsoleColours, EveryColourButBlackIsVisibleOnBlackOnEveryTerminal) {
  for (const TerminalLook& look : every_look()) {
    for (int colour = 1; colour < 32; ++colour) {
      if (colour == 16) continue;  // blinking black
      EXPECT_TRUE(visible(shown(cell_style(colour, look), look)))
          << "colour " << colour << ", " << describe(look);
    }
  }
}

TEST(ConsoleColours, TheHighlightStandsOutFromTheItemsOnEveryTerminal) {
  for (const TerminalLook& look : every_look()) {
    // With no colours and no attributes at all nothing can tell them apart.
    if (look.depth == ColourDepth::kNone && !look.has_dim && !look.has_bold && !look.has_reverse) {
      continue;
    }
    EXPECT_NE(shown(cell_style(kWhite, look), look), shown(cell_style(kDarkGrey, look), look))
        << describe(look);
  }
}

// The box, the items and the highlight are told apart wherever the terminal
// can: items from the box wherever it has colours (or dim), the highlight
// from the box wherever it has sixteen colours or bold.
TEST(ConsoleColours, TheMenuColoursStayApart) {
  for (const TerminalLook& look : every_look()) {
    const CellStyle box = shown(cell_style(kGrey, look), look);
    const CellStyle items = shown(cell_style(kDarkGrey, look), look);
    const CellStyle highlight = shown(cell_style(kWhite, look), look);
    if (look.depth != ColourDepth::kNone || look.has_dim) {
      EXPECT_NE(items, box) << describe(look);
    }
    if (look.depth == ColourDepth::kSixteen || look.has_bold) {
      EXPECT_NE(highlight, box) << describe(look);
    }
  }
}

// Each style uses only colours the terminal has (a colour pair per colour,
// on black), or none at all where it has no colours.
TEST(ConsoleColours, StylesUseOnlyTheColoursTheTerminalHas) {
  for (const TerminalLook& look : every_look()) {
    for (int colour = 0; colour < 32; ++colour) {
      const int used = cell_style(colour, look).colour;
      switch (look.depth) {
        case ColourDepth::kSixteen:
          EXPECT_TRUE(used >= 0 && used < 16) << "colour " << colour << ", " << describe(look);
          break;
        case ColourDepth::kEight:
          EXPECT_TRUE(used >= 0 && used < 8) << "colour " << colour << ", " << describe(look);
          break;
        case ColourDepth::kNone:
          EXPECT_EQ(used, -1) << "colour " << colour << ", " << describe(look);
          break;
      }
    }
  }
}

TEST(ConsoleColours, SixteenColoursGiveEachConsoleColourItsOwnColour) {
  const TerminalLook look{ColourDepth::kSixteen, true, true, true};
  std::set<int> colours;
  for (int colour = 0; colour < 16; ++colour) colours.insert(cell_style(colour, look).colour);
  EXPECT_EQ(colours.size(), 16u);
}

TEST(ConsoleColours, EightColoursShowEachBrightColourApartFromItsBase) {
  for (const bool has_dim : {true, false}) {
    const TerminalLook look{ColourDepth::kEight, has_dim, true, true};
    for (int colour = 1; colour < 8; ++colour) {
      const CellStyle base = cell_style(colour, look);
      const CellStyle bright = cell_style(colour + 8, look);
      EXPECT_NE(base, bright) << "colour " << colour << ", " << describe(look);
      EXPECT_FALSE(base.bold || base.dim) << "colour " << colour << ", " << describe(look);
    }
  }
}

TEST(ConsoleColours, SixteenToThirtyOneBlinkAndOtherwiseMatchTheirBaseColour) {
  for (const TerminalLook& look : every_look()) {
    for (int colour = 0; colour < 16; ++colour) {
      CellStyle blinking = cell_style(colour + 16, look);
      EXPECT_TRUE(blinking.blink);
      EXPECT_FALSE(cell_style(colour, look).blink);
      blinking.blink = false;
      EXPECT_EQ(blinking, cell_style(colour, look))
          << "colour " << colour << ", " << describe(look);
    }
  }
}

// ---- Glyphs without Unicode ----------------------------------------------

// The letters a terminal's line-drawing set knows.
constexpr std::string_view kLineDrawingLetters = "+,-.0`afghijklmnopqrstuvwxyz{|}~";

TEST(NarrowGlyphs, EveryByteIsPrintableAsciiOrALineDrawingLetter) {
  for (int byte = 0; byte < 256; ++byte) {
    const NarrowGlyph glyph = narrow_glyph(static_cast<std::uint8_t>(byte));
    // The ASCII stand-in is what a terminal without line drawing shows.
    EXPECT_GE(glyph.ascii, 0x20) << "byte " << byte;
    EXPECT_LE(glyph.ascii, 0x7E) << "byte " << byte;
    if (glyph.acs != 0) {
      EXPECT_NE(kLineDrawingLetters.find(glyph.acs), std::string_view::npos)
          << "byte " << byte << ": '" << glyph.acs << "'";
    }
  }
}

TEST(NarrowGlyphs, AsciiShowsAsItselfAndBlanksAsSpaces) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = kCp437Glyphs[static_cast<std::size_t>(byte)];
    const NarrowGlyph narrow = narrow_glyph(static_cast<std::uint8_t>(byte));
    if (glyph >= 0x20 && glyph <= 0x7E) {
      EXPECT_EQ(narrow, (NarrowGlyph{static_cast<char>(glyph), 0})) << "byte " << byte;
    } else if (glyph == U'\u00A0') {
      EXPECT_EQ(narrow, (NarrowGlyph{' ', 0})) << "byte " << byte;
    }
  }
}

// Every box-drawing glyph (U+2500 to U+257F) keeps a line, so the menu's
// box stays a box; other pictures and letters beyond ASCII become '?' where
// there is no line.
TEST(NarrowGlyphs, BoxDrawingBytesDrawAsLines) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = kCp437Glyphs[static_cast<std::size_t>(byte)];
    const NarrowGlyph narrow = narrow_glyph(static_cast<std::uint8_t>(byte));
    if (glyph >= 0x2500 && glyph <= 0x257F) {
      EXPECT_NE(narrow.acs, 0) << "byte " << byte;
    }
    if (glyph >= 0x80 && glyph != U'\u00A0') {
      EXPECT_EQ(narrow.ascii, '?') << "byte " << byte;
    }
  }
}

// The glyphs a terminal's line-drawing set draws for its letters.
struct LineDrawingGlyph {
  char letter;
  char32_t glyph;
};
constexpr LineDrawingGlyph kLineDrawingGlyphs[] = {
    {'l', U'\u250C'}, {'k', U'\u2510'}, {'m', U'\u2514'}, {'j', U'\u2518'},
    {'q', U'\u2500'}, {'x', U'\u2502'}, {'t', U'\u251C'}, {'u', U'\u2524'},
    {'w', U'\u252C'}, {'v', U'\u2534'}, {'n', U'\u253C'},
};

// A single line is drawn as the very same line of the line-drawing set.
TEST(NarrowGlyphs, SingleLinesDrawAsTheSameLine) {
  for (const LineDrawingGlyph& line : kLineDrawingGlyphs) {
    const std::optional<std::uint8_t> byte = cp437_byte(line.glyph);
    ASSERT_TRUE(byte.has_value()) << line.letter;
    EXPECT_EQ(narrow_glyph(*byte).acs, line.letter) << "byte " << int{*byte};
  }
}

// Outside UTF-8 a glyph the locale's set has is drawn as itself, ahead of
// any stand-in; one it lacks takes the line drawing, then the look-alike,
// then '?'.
TEST(LocaleGlyphs, TheSetsOwnGlyphFirstThenLineDrawingThenALookAlike) {
  struct Case {
    const char* name;
    std::uint8_t byte;
    LocaleOffer offer;
    LocaleGlyph expected;
  };
  const Case kCases[] = {
      {"e acute the set has", 0x82, {true, 0}, {U'\u00e9', 0}},
      {"pound the set has, though the line drawing has one", 0x9C, {true, 0}, {U'\u00a3', 0}},
      {"a box line the set has", 0xC4, {true, U'-'}, {U'\u2500', 0}},
      {"a box line the set lacks", 0xC4, {false, U'-'}, {U'?', 'q'}},
      {"a double corner the set lacks", 0xC9, {false, U'+'}, {U'?', 'l'}},
      {"pi the set lacks", 0xE3, {false, 0}, {U'?', '{'}},
      {"e acute the set lacks, with a look-alike", 0x82, {false, U'e'}, {U'e', 0}},
      {"f with a hook, with a look-alike", 0x9F, {false, U'f'}, {U'f', 0}},
      {"a smiley with no look-alike", 0x01, {false, 0}, {U'?', 0}},
      {"no-break space the set lacks is a space", 0xFF, {false, 0}, {U' ', 0}},
      {"ASCII", 'A', {true, 0}, {U'A', 0}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(locale_glyph(c.byte, c.offer), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tibrask
