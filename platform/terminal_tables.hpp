// The pure decisions of the terminal backend: how each console colour, byte
// and key maps onto the terminal. No terminal is needed to use them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The key string of a curses function-key code; none for keys the console
// does not know (mouse events and the like).
std::optional<std::string> key_for_code(int code);

// A typed character turned into a key string; bell when it has no byte.
struct TypedKey {
  std::string key;
  bool bell = false;
  friend bool operator==(const TypedKey&, const TypedKey&) = default;
};

// The key string of a typed character; erase_char is the terminal's erase
// character (or -1), which counts as Backspace.
TypedKey key_for_char(char32_t ch, int erase_char);

// An escape sequence that some terminal sends for a key, with the curses
// code it is bound to when the terminal description leaves it unbound.
struct KeySequence {
  std::string_view sequence;
  int code;
};

// The sequences of Home, End and the other editing and function keys as
// xterm, tmux, screen, rxvt and the Linux console send them.
std::span<const KeySequence> extra_key_sequences();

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

// The notice shown while the terminal is smaller than the console.
std::wstring size_notice(int columns, int rows, bool unicode);

// The text broken at spaces into lines of at most width characters (longer
// words are cut).
std::vector<std::wstring> wrap_words(std::wstring_view text, int width);

}  // namespace tibrask
