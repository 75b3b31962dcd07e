// The pure decisions of the terminal backend: how each console colour and
// byte maps onto the terminal. No terminal library is needed to use them.
#pragma once

#include <array>
#include <cstdint>

namespace tibrask {

// How many colours the terminal can show for us.
enum class ColourDepth { kSixteen, kEight, kNone };

// What the terminal offers for telling the console colours apart.
struct TerminalLook {
  ColourDepth depth = ColourDepth::kSixteen;
  bool has_dim = false;
  bool has_bold = false;
  bool has_reverse = false;
};

// How one console colour is drawn: a curses colour number on black (-1 for
// the terminal's own colour) and attributes.
struct CellStyle {
  int colour = -1;
  bool bold = false;
  bool dim = false;
  bool reverse = false;
  bool blink = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The curses colour number of each of the eight base console colours
// (black, blue, green, cyan, red, magenta, brown, light grey).
inline constexpr std::array<int, 8> kCursesColourOfConsole = {0, 4, 2, 6, 1, 5, 3, 7};

// The style of console colour 0..31 on a terminal that looks like look.
CellStyle cell_style(int colour, const TerminalLook& look);

// How a byte is drawn when the locale cannot show Unicode: a printable ASCII
// character, or (acs non-zero) the terminal's line-drawing character with
// that letter.
struct NarrowGlyph {
  char ascii = '?';
  char acs = 0;
  friend bool operator==(const NarrowGlyph&, const NarrowGlyph&) = default;
};

// The narrow stand-in of a byte: itself, a line-drawing character or '?'.
NarrowGlyph narrow_glyph(std::uint8_t byte);

// What a locale that is not UTF-8 offers for one code page 437 glyph, as
// its C library tells: whether its character set has the glyph (shown in
// one column), and a character of the set that looks like it (0 for none).
struct LocaleOffer {
  bool has_glyph = false;
  char32_t look_alike = 0;
};

// How a byte is drawn in such a locale: a character of the locale's set
// (ch), or (acs non-zero) the terminal's line-drawing character with that
// letter.
struct LocaleGlyph {
  char32_t ch = U'?';
  char acs = 0;
  friend bool operator==(const LocaleGlyph&, const LocaleGlyph&) = default;
};

// The glyph of byte where the locale offers offer for it: the glyph itself
// when the set has it; else the terminal's line drawing (the box, the
// shades, the arrows); else the look-alike; else '?'.
LocaleGlyph locale_glyph(std::uint8_t byte, const LocaleOffer& offer);

}  // namespace tibrask
