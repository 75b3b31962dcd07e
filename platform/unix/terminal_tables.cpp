// The pure decisions of the terminal backend: colours and glyph stand-ins.
// No terminal library here.
#include "platform/unix/terminal_tables.hpp"

#include <array>

#include "platform/cp437.hpp"

namespace tibrask {

namespace {

struct AcsEntry {
  std::uint8_t byte;
  char acs;
};

// Bytes with a line-drawing stand-in. Double and mixed lines use the single
// line of the same shape; the shades and the full block use the terminal's
// board, checker board and block.
constexpr auto kAcsGlyphs = std::to_array<AcsEntry>({
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // upper left
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},  // upper right
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},  // lower left
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},  // lower right
    {0xC4, 'q'}, {0xCD, 'q'},                            // horizontal
    {0xB3, 'x'}, {0xBA, 'x'},                            // vertical
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},  // tee right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},  // tee left
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},  // tee down
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},  // tee up
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},  // cross
    {0xDB, '0'}, {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'},  // block, shades
    {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'},  // ° ± ≤ ≥
    {0xE3, '{'}, {0x9C, '}'}, {0x04, '`'}, {0x07, '~'},  // π £ ♦ •
    {0xF9, '~'}, {0xFA, '~'}, {0x1A, '+'}, {0x1B, ','},  // ∙ · → ←
    {0x18, '-'}, {0x19, '.'}, {0x10, '+'}, {0x11, ','},  // ↑ ↓ ► ◄
    {0x1E, '-'}, {0x1F, '.'}, {0x12, 'x'}, {0x1D, 'q'},  // ▲ ▼ ↕ ↔
});

// True when ch is printable ASCII.
constexpr bool printable_ascii(char32_t ch) { return ch >= 0x20 && ch <= 0x7E; }

}  // namespace

CellStyle cell_style(int colour, const TerminalLook& look) {
  CellStyle style;
  style.blink = colour >= 16;
  const int base = colour % 16;
  const int curses_base = kCursesColourOfConsole[static_cast<std::size_t>(base % 8)];
  const bool bright = base >= 8;
  switch (look.depth) {
    case ColourDepth::kSixteen:
      style.colour = curses_base + (bright ? 8 : 0);
      break;
    case ColourDepth::kEight:
      style.colour = curses_base;
      if (base == 8) {
        // Dark grey: dimmed white, or cyan where the terminal cannot dim;
        // black would vanish on the black background.
        if (look.has_dim) {
          style.colour = kCursesColourOfConsole[7];
          style.dim = true;
        } else {
          style.colour = kCursesColourOfConsole[3];
        }
      } else if (bright) {
        style.bold = true;
      }
      break;
    case ColourDepth::kNone:
      if (base == 8) {
        style.dim = look.has_dim;
      } else if (bright) {
        // The highlight must stand out even without bold.
        style.bold = look.has_bold;
        style.reverse = !look.has_bold;
      }
      break;
  }
  return style;
}

NarrowGlyph narrow_glyph(std::uint8_t byte) {
  if (byte == 0x00 || byte == 0xFF) return {' ', 0};
  if (printable_ascii(byte)) return {static_cast<char>(byte), 0};
  for (const AcsEntry& entry : kAcsGlyphs) {
    if (entry.byte == byte) return {'?', entry.acs};
  }
  return {'?', 0};
}

LocaleGlyph locale_glyph(std::uint8_t byte, const LocaleOffer& offer) {
  const char32_t glyph = kCp437Glyphs[byte];
  if (offer.has_glyph) return {glyph, 0};
  const NarrowGlyph narrow = narrow_glyph(byte);
  if (narrow.acs != 0) return {U'?', narrow.acs};
  if (narrow.ascii != '?') return {static_cast<char32_t>(narrow.ascii), 0};
  if (offer.look_alike != 0) return {offer.look_alike, 0};
  return {U'?', 0};
}

}  // namespace tibrask
