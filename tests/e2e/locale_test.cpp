// Typed text read in the locale's character set: UTF-8 in a UTF-8 locale
// and, as name lists are read, in the C and POSIX locales; a locale of its
// own (ISO-8859-1, made for the test where the system can make it) through
// the C library. Each character is saved as its code page 437 byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/latin1_locale.hpp"
#include "tests/e2e/locale_typing.hpp"

namespace tibrask::e2e {
namespace {

// What every locale reads the same: ASCII, and the 8-bit CSI in the form
// the locale's terminal sends it (here Left: typing overwrites, so "ab",
// Left, "c" is "ac").
std::vector<LocaleCase> common_cases(const std::string& eight_bit_left) {
  return {
      {"ASCII", "Sky", "Sky"},
      {"8-bit CSI", "ab" + eight_bit_left + "c", "ac"},
  };
}

// In a UTF-8 locale, and in the C and POSIX locales, typed UTF-8 is saved
// as its code page 437 bytes, as --apply saves a list; in C and POSIX a
// byte that is not UTF-8 is a character of its own, and the raw 8-bit CSI
// begins a sequence.
TEST(Locales, TheCAndUtf8LocalesReadTypedUtf8AsUtf8) {
  for (const char* locale : {"C.UTF-8", "C", "POSIX"}) {
    std::vector<LocaleCase> cases = common_cases(
        "\xc2\x9b"
        "D");
    cases.push_back({"cafe with e acute", "caf\xc3\xa9", "caf\x82"});
    cases.push_back({"a box line and a block", "\xe2\x94\x80\xe2\x96\x88", "\xc4\xdb"});
    cases.push_back({"the euro sign rings",
                     "a\xe2\x82\xac"
                     "b",
                     "ab", 1});
    if (std::string(locale) != "C.UTF-8") {
      cases.push_back({"raw 8-bit CSI",
                       "ab\x9b"
                       "Dc",
                       "ac"});
      cases.push_back({"a byte that is not UTF-8", "x\xe9", "x\xe9"});
    }
    expect_saved(locale, {}, cases);
  }
}

// In ISO-8859-1 each byte is its Latin-1 character, saved as its code page
// 437 byte; one the code page lacks rings; 0x9B is CSI.
TEST(Locales, ALocaleOfItsOwnReadsItsOwnCharacters) {
  const Latin1Locale latin1;
  if (!latin1.made()) GTEST_SKIP() << latin1.problem();
  std::vector<LocaleCase> cases = common_cases(
      "\x9b"
      "D");
  cases.push_back({"cafe with e acute", "caf\xe9", "caf\x82"});
  cases.push_back({"u umlaut and the pound sign", "\xfc\xa3", "\x81\x9c"});
  cases.push_back({"the currency sign rings",
                   "a\xa4"
                   "b",
                   "ab", 1});
  expect_saved(Latin1Locale::kName, {latin1.locpath()}, cases);
}

}  // namespace
}  // namespace tibrask::e2e
