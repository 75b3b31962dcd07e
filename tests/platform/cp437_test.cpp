/*
 * Checks the table of glyphs for the 256 bytes of code page 437 and cp437_byte, the way back from
 * a character to its byte. Known pairs and two sweeps pin the table first; the reverse lookup is
 * then tested against that same table, so a wrong glyph would show in the known pairs and not in
 * the round trip.
 */
#include "platform/cp437.hpp"

#include <gtest/gtest.h>

#include <map>

namespace tibrask {
namespace {

TEST(Cp437Glyphs, KnownBytesShowTheirGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  constexpr Case kCases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'},
      {0x1B, U'\u2190'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x9B, U'\u00A2'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBF, U'\u2510'},
      {0xC0, U'\u2514'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD9, U'\u2518'},
      {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(kCp437Glyphs[c.byte], c.glyph) << "byte " << int{c.byte};
  }
}

TEST(Cp437Glyphs, NoByteShowsAsAControlCharacter) {
  for (std::size_t byte = 0; byte < kCp437Glyphs.size(); ++byte) {
    const char32_t glyph = kCp437Glyphs[byte];
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "byte " << byte;
  }
}

TEST(Cp437Glyphs, PrintableAsciiShowsAsItself) {
  for (char32_t ch = 0x20; ch < 0x7F; ++ch) EXPECT_EQ(kCp437Glyphs[ch], ch);
}

// Glyphs are counted first because one that stands at two bytes cannot lead back to both. The
// space stands at 0x00 and 0x20, which leaves 256 - 2 = 254.
TEST(Cp437Byte, EveryUniqueGlyphLeadsBackToItsByte) {
  std::map<char32_t, int> uses;
  for (const char32_t glyph : kCp437Glyphs) ++uses[glyph];
  int unique = 0;
  for (std::size_t byte = 0; byte < kCp437Glyphs.size(); ++byte) {
    if (uses[kCp437Glyphs[byte]] != 1) continue;
    ++unique;
    EXPECT_EQ(cp437_byte(kCp437Glyphs[byte]), std::optional<std::uint8_t>(byte)) << "byte " << byte;
  }
  // Only the blank of 0x00 repeats another glyph (the space).
  EXPECT_EQ(unique, 254);
}

TEST(Cp437Byte, SpaceIsTheSpaceByte) {
  EXPECT_EQ(cp437_byte(U' '), std::optional<std::uint8_t>(0x20));
}

// The control characters belong here too: byte 0x1B shows U+2190, so U+001B itself has no byte.
TEST(Cp437Byte, CharactersOutsideTheCodePageHaveNoByte) {
  for (const char32_t ch :
       {U'\u20AC', U'\u00C0', U'\u4E2D', U'\x01', U'\x1B', U'\x7F', U'\U0001F600'}) {
    EXPECT_EQ(cp437_byte(ch), std::nullopt) << "U+" << std::hex << static_cast<unsigned>(ch);
  }
}

}  // namespace
}  // namespace tibrask
