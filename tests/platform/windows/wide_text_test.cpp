// UTF-8 to UTF-16 and back, as the Windows code hands text to the system.
// The wide text is written as its 16-bit units, so that the cases read the
// same where wchar_t is wider.
#include "platform/windows/wide_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tibrask {
namespace {

TEST(WideText, EveryCharacterSurvivesTheRoundTrip) {
  struct Case {
    const char* utf8;
    std::wstring wide;
  };
  const Case kCases[] = {
      {"", L""},
      {"elma.res", L"elma.res"},
      {"\xC3\x9C"
       "ber",
       L"\u00DCber"},
      {"\xE2\x98\xBA \xE2\x95\x94", L"\u263A \u2554"},
      {"\xF0\x9F\x98\x80!", {wchar_t(0xD83D), wchar_t(0xDE00), L'!'}},  // a surrogate pair
      {"\xF4\x8F\xBF\xBF", {wchar_t(0xDBFF), wchar_t(0xDFFF)}},         // U+10FFFF
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(wide_of(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(utf8_of(c.wide), c.utf8) << c.utf8;
  }
}

TEST(WideText, WhatIsNotValidBecomesTheReplacementCharacter) {
  const std::string replacement = "\xEF\xBF\xBD";
  // An unpaired surrogate, high or low, at the end or before a character.
  EXPECT_EQ(utf8_of(std::wstring{wchar_t(0xD83D)}), replacement);
  EXPECT_EQ(utf8_of(std::wstring{wchar_t(0xDE00), L'a'}), replacement + "a");
  EXPECT_EQ(utf8_of(std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xD83D), wchar_t(0xDE00)}),
            "a" + replacement + "\xF0\x9F\x98\x80");
  // Each byte that is not part of valid UTF-8: a stray continuation, a cut
  // sequence, an overlong form, an encoded surrogate.
  const std::wstring one = L"\uFFFD";
  EXPECT_EQ(wide_of("a\x80"
                    "b"),
            L"a" + one + L"b");
  EXPECT_EQ(wide_of("\xE2\x98"), one + one);
  EXPECT_EQ(wide_of("\xC0\xAF"), one + one);
  EXPECT_EQ(wide_of("\xED\xA0\x80"), one + one + one);
}

}  // namespace
}  // namespace tibrask
