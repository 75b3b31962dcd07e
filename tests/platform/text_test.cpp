// The text module: UTF-8 read at the edges of each sequence length, and
// outside text made safe to show.
#include "platform/text.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "tests/support/printable_check.hpp"

namespace tibrask {
namespace {

struct DecodeCase {
  std::string bytes;
  std::optional<char32_t> code;  // none: not valid UTF-8
};

// The smallest and largest code point of each sequence length, the forms
// just past them (overlong, surrogate, beyond U+10FFFF) and cut sequences.
// A code point read moves the position past its bytes and no further; a
// refused one leaves it where it was.
TEST(DecodeUtf8, ReadsEachLengthToItsEdgesAndRefusesTheRest) {
  const DecodeCase cases[] = {
      {std::string(1, '\0'), U'\0'},
      {"\x7F", U'\x7F'},
      {"\xC2\x80", U'\x80'},
      {"\xDF\xBF", U'\x7FF'},
      {"\xE0\xA0\x80", U'\x800'},
      {"\xED\x9F\xBF", U'\xD7FF'},
      {"\xEE\x80\x80", U'\xE000'},
      {"\xEF\xBF\xBF", U'\xFFFF'},
      {"\xF0\x90\x80\x80", U'\x10000'},
      {"\xF4\x8F\xBF\xBF", U'\x10FFFF'},
      {"\x80", std::nullopt},              // a continuation byte alone
      {"\xC1\xBF", std::nullopt},          // overlong U+007F
      {"\xE0\x9F\xBF", std::nullopt},      // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", std::nullopt},  // overlong U+FFFF
      {"\xED\xA0\x80", std::nullopt},      // U+D800, a surrogate
      {"\xED\xBF\xBF", std::nullopt},      // U+DFFF
      {"\xF4\x90\x80\x80", std::nullopt},  // U+110000
      {"\xF5\x80\x80\x80", std::nullopt},
      {"\xE2\x98", std::nullopt},   // cut short by the end
      {"\xE2\x98x", std::nullopt},  // cut short by a byte that is no continuation
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const std::string text = "." + c.bytes + "!";
    std::size_t pos = 1;
    EXPECT_EQ(decode_utf8(text, pos), c.code);
    EXPECT_EQ(pos, c.code ? 1 + c.bytes.size() : 1);
    if (c.code) {
      std::string encoded;
      append_utf8(encoded, *c.code);
      EXPECT_EQ(encoded, c.bytes);
    }
  }
}

struct PrintableCase {
  std::string text;
  std::string shown;
};

// Each kind of character a terminal acts on, at the edges of its range, and
// bytes outside UTF-8; everything else passes unchanged.
TEST(PrintableText, EscapesControlsAndBytesOutsideUtf8) {
  const PrintableCase cases[] = {
      {"", ""},
      {"plain name.txt", "plain name.txt"},
      {"no\x1B[31mthere", "no\\x1B[31mthere"},
      {std::string("\0\x01\t\n\r\x1F", 6), "\\x00\\x01\\x09\\x0A\\x0D\\x1F"},
      {" ~\x7F", " ~\\x7F"},
      {"x\xC2\x80\xC2\x9B\xC2\x9Fx", "xU+0080U+009BU+009Fx"},
      {"\xC2\xA0\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80",  // no-break space, é, ☺, 😀
       "\xC2\xA0\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80"},
      {"a\\x41", "a\\x41"},  // a backslash is no control: kept
      {"bad\xFF.res", "bad\\xFF.res"},
      {"\x9B", "\\x9B"},  // a lone C1 byte, not UTF-8
      {"\xC2", "\\xC2"},  // a cut sequence
      {"\xC2\x9B\xC2", "U+009B\\xC2"},
      {"\xC0\x9B", "\\xC0\\x9B"},           // an overlong form of ESC
      {"\xE0\x82\x9B", "\\xE0\\x82\\x9B"},  // an overlong form of U+009B
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xC3\x28", "\\xC3("},               // a lead byte without its continuation
  };
  for (const PrintableCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const std::string shown = printable_text(c.text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(test::first_unprintable(shown), "");
    // Shown again, it stays as it is: a message may pass quoted text on.
    EXPECT_EQ(printable_text(shown), shown);
  }
}

}  // namespace
}  // namespace tibrask
