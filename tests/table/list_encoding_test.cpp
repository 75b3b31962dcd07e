// Name lists in UTF-16: with a byte-order mark, either way round, they read
// as the same list in UTF-8; without one, and with text that is not UTF-16,
// they are errors on their lines; UTF-32, marked or not, and a second mark
// are one error.
#include "table/list_encoding.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "table/name_list.hpp"
#include "table/name_table.hpp"

namespace tibrask {
namespace {

// The UTF-16 bytes of units, little or big endian, after the mark when
// marked.
std::string utf16(const std::u16string& units, bool big_endian, bool marked = true) {
  std::string bytes;
  // The mark is U+FEFF in the chosen byte order. Without it the units keep that order, so the
  // unmarked cases differ only in the missing two bytes.
  if (marked) bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : units) {
    // Each unit is split into two bytes: U+2591 becomes 91 25 in little endian and 25 91 in big
    // endian. Surrogates pass through unchecked, which lets the tests build invalid text.
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

// One error, as line and message.
struct ExpectedError {
  int line;
  std::string message;
  // Lets whole vectors be compared, so a missing, extra or misplaced error fails a case as a wrong
  // message does.
  friend bool operator==(const ExpectedError&, const ExpectedError&) = default;
};

std::vector<ExpectedError> errors_of(const DecodedList& decoded) {
  std::vector<ExpectedError> errors;
  for (const EncodingError& e : decoded.errors) errors.push_back({e.line, e.message});
  return errors;
}

constexpr const char* kNoMark =
    "this looks like UTF-16 text without a byte-order mark; save the list as UTF-8 (or as "
    "UTF-16 with the mark)";

TEST(DecodeListBytes, Utf16WithItsMarkBecomesUtf8EitherWayRound) {
  // 07. Çé░ and an emoji (a surrogate pair), CRLF, as PowerShell writes.
  const std::u16string units = u"07. \u00C7\u00E9\u2591\r\n# \U0001F600\r\n";
  // The emoji is the pair D83D DE00 in UTF-16: 10000 + (3D << 10) + 200 gives 1F600 in hex, four
  // bytes in UTF-8. The line ends must come through as CRLF, not be turned into LF.
  const std::string utf8 = "07. \xC3\x87\xC3\xA9\xE2\x96\x91\r\n# \xF0\x9F\x98\x80\r\n";
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big endian" : "little endian");
    const DecodedList decoded = decode_list_bytes(utf16(units, big_endian));
    EXPECT_EQ(decoded.text, utf8);
    EXPECT_TRUE(decoded.errors.empty());
  }
}

TEST(DecodeListBytes, EachEncodingAndItsErrors) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
    std::vector<ExpectedError> errors;
  };
  // Literals are split after some hex escapes because an escape would otherwise swallow the hex
  // digits that follow, such as the 07 after a mark. Each unpaired surrogate becomes U+FFFD (EF BF
  // BD) in the text, and reading goes on after it. Columns count from 1: in "02. b" plus a
  // surrogate, the surrogate is at column 6. The text with a zero byte needs its length, 8, or the
  // string would end at the zero.
  const Case kCases[] = {
      {"UTF-8 stays as it is", "07. Sky\n", "07. Sky\n", {}},
      {"less its byte-order mark",
       "\xEF\xBB\xBF"
       "07. Sky\n",
       "07. Sky\n",
       {}},
      {"a mark alone is an empty list", "\xFF\xFE", "", {}},
      {"UTF-16 without a mark, little endian",
       utf16(u"07. Sky\r\n", false, false),
       "",
       {{1, kNoMark}}},
      {"UTF-16 without a mark, big endian", utf16(u"07. Sky\r\n", true, false), "", {{1, kNoMark}}},
      {"after a UTF-8 mark too",
       "\xEF\xBB\xBF" + utf16(u"07. Sky\n", false, false),
       "",
       {{1, kNoMark}}},
      {"a zero byte in UTF-8 is left for the line's own error",
       std::string("07. a\0b\n", 8),
       std::string("07. a\0b\n", 8),
       {}},
      {"a lone high surrogate",
       utf16(u"01. a\n02. b\xD83D"
             u"c\n",
             false),
       "01. a\n02. b\xEF\xBF\xBD"
       "c\n",
       {{2, "not valid UTF-16 at column 6: unpaired surrogate D83D"}}},
      {"a lone low surrogate, big endian",
       utf16(u"\xDE00\n", true),
       "\xEF\xBF\xBD\n",
       {{1, "not valid UTF-16 at column 1: unpaired surrogate DE00"}}},
      {"a high surrogate at the very end",
       utf16(u"01. a\xD800", false),
       "01. a\xEF\xBF\xBD",
       {{1, "not valid UTF-16 at column 6: unpaired surrogate D800"}}},
      {"one error per line, the first",
       utf16(u"\xDC00\xDC01\n\n\xD800x", false),
       "\xEF\xBF\xBD\xEF\xBF\xBD\n\n\xEF\xBF\xBDx",
       {{1, "not valid UTF-16 at column 1: unpaired surrogate DC00"},
        {3, "not valid UTF-16 at column 1: unpaired surrogate D800"}}},
      {"half a character at the end",
       utf16(u"01. a\n", false) + "b",
       "01. a\n\xEF\xBF\xBD",
       {{2, "not valid UTF-16: the text ends in half a character"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const DecodedList decoded = decode_list_bytes(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    // Text and errors are both checked, since a decoding with errors can still give text: only the
    // unmarked cases expect it empty.
    EXPECT_EQ(errors_of(decoded), c.errors);
  }
}

// The rendering of a list's diagnostics, one line each.
std::string diagnostics_of(const AppliedList& applied) {
  std::string text;
  // The file name given here is the "u.txt" that starts each expected line. An empty result means
  // no diagnostics, so one string comparison covers their number, order and wording.
  for (const ListDiagnostic& d : applied.diagnostics)
    text += describe_diagnostic("u.txt", d) + "\n";
  return text;
}

TEST(ApplyNameList, AUtf16ListAppliesAsTheSameListInUtf8) {
  const std::u16string list = u"# names\r\n07. Sky \u00C7\r\n\r\n01. First\r\n";
  const AppliedList from_utf8 =
      apply_name_list(default_name_table(), "# names\r\n07. Sky \xC3\x87\r\n\r\n01. First\r\n");
  ASSERT_TRUE(from_utf8.ok()) << diagnostics_of(from_utf8);
  ASSERT_EQ(from_utf8.changes.size(), 2u);
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big endian" : "little endian");
    const AppliedList applied = apply_name_list(default_name_table(), utf16(list, big_endian));
    EXPECT_TRUE(applied.ok()) << diagnostics_of(applied);
    EXPECT_EQ(applied.table.name(7), from_utf8.table.name(7));
    EXPECT_EQ(applied.table.name(1), from_utf8.table.name(1));
    EXPECT_EQ(applied.table.name(7).substr(0, 5), "Sky \x80");
  }
}

// Errors of the encoding and of the lines come in line order, and a line
// that is not valid UTF-16 is not read further, even as a comment.
TEST(ApplyNameList, EncodingErrorsTakeTheirPlaceAmongTheLineErrors) {
  const std::u16string list = u"99. x\n# \xD800\n07. \xDC00\n08. Ok\nbad\n";
  const AppliedList applied = apply_name_list(default_name_table(), utf16(list, false));
  EXPECT_FALSE(applied.ok());
  EXPECT_EQ(diagnostics_of(applied),
            "u.txt:1: no entry 99; the entries are 01 to 55\n"
            "u.txt:2: not valid UTF-16 at column 3: unpaired surrogate D800\n"
            "u.txt:3: not valid UTF-16 at column 5: unpaired surrogate DC00\n"
            "u.txt:5: expected a line of the form 'NN. name'\n");
}

// A UTF-32 list, with its mark or without, and two lists joined into one
// file (a second mark), are one error each, at the mark, naming the
// encoding found; nothing after a second mark is read, however it would
// decode.
TEST(ApplyNameList, AUtf32ListOrASecondMarkIsOneErrorAtTheMark) {
  const auto utf32 = [](const std::u32string& text, bool big_endian, bool marked = true) {
    std::string bytes;
    if (marked) {
      bytes = big_endian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
    }
    for (const char32_t ch : text) {
      for (int i = 0; i < 4; ++i) {
        const int shift = big_endian ? 24 - 8 * i : 8 * i;
        bytes += static_cast<char>((ch >> shift) & 0xFF);
      }
    }
    return bytes;
  };
  const std::string kJoined =
      ", as where two lists are joined; lists are UTF-8 or UTF-16, with one mark at the start at "
      "most";
  struct Case {
    const char* what;
    std::string bytes;
    std::string diagnostics;
  };
  const Case kCases[] = {
      {"UTF-32, little endian", utf32(U"07. Sky\n01. First\n", false),
       "u.txt:1: this is UTF-32, little endian text, by its byte-order mark; lists are UTF-8 or "
       "UTF-16 (save it as one of them)\n"},
      {"UTF-32, big endian", utf32(U"07. Sky\n", true),
       "u.txt:1: this is UTF-32, big endian text, by its byte-order mark; lists are UTF-8 or "
       "UTF-16 (save it as one of them)\n"},
      // Without the mark, its first character shows it: three zero bytes
      // beside one that is not.
      {"UTF-32 without a mark, little endian", utf32(U"07. Sky\n01. First\n", false, false),
       "u.txt:1: this looks like UTF-32, little endian text without a byte-order mark; lists are "
       "UTF-8 or UTF-16 (save it as one of them)\n"},
      {"UTF-32 without a mark, big endian", utf32(U"# names\n07. Sky\n", true, false),
       "u.txt:1: this looks like UTF-32, big endian text without a byte-order mark; lists are "
       "UTF-8 or UTF-16 (save it as one of them)\n"},
      {"UTF-32 without a mark, one character long", utf32(U"7", false, false),
       "u.txt:1: this looks like UTF-32, little endian text without a byte-order mark; lists are "
       "UTF-8 or UTF-16 (save it as one of them)\n"},
      // Fewer zeros are not UTF-32: the line says what is wrong with it.
      {"two zero bytes after a digit", std::string("7\0\0", 3),
       "u.txt:1: expected '.' after the entry number\n"},
      {"two UTF-16 lists joined", utf16(u"07. Sky\r\n", false) + utf16(u"08. Tag\r\n", false),
       "u.txt:2: a second byte-order mark (UTF-16, little endian) at column 1" + kJoined + "\n"},
      {"UTF-16 joined to one the other way round",
       utf16(u"07. Sky\n", true) + utf16(u"08. Tag\nbad\n", false),
       "u.txt:2: a second byte-order mark (UTF-16, little endian) at column 1" + kJoined + "\n"},
      {"UTF-32 after UTF-16", utf16(u"07. Sky\n", false) + utf32(U"08. Tag\n", false),
       "u.txt:2: a second byte-order mark (UTF-32, little endian) at column 1" + kJoined + "\n"},
      {"two UTF-8 lists joined",
       "\xEF\xBB\xBF"
       "07. Sky\n"
       "\xEF\xBB\xBF"
       "08. Tag\nbad\n",
       "u.txt:2: a second byte-order mark (UTF-8) at column 1" + kJoined + "\n"},
      {"UTF-16 after UTF-8",
       "# names for the second season\n07. Sky\n" + utf16(u"08. Tag\n", false),
       "u.txt:3: a second byte-order mark (UTF-16, little endian) at column 1" + kJoined + "\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const AppliedList applied = apply_name_list(default_name_table(), c.bytes);
    EXPECT_EQ(diagnostics_of(applied), c.diagnostics);
    EXPECT_FALSE(applied.ok());
  }
}

TEST(ApplyNameList, AnUnmarkedUtf16ListIsOneErrorAndChangesNothing) {
  const AppliedList applied =
      apply_name_list(default_name_table(), utf16(u"07. Sky\r\n", false, false));
  EXPECT_EQ(diagnostics_of(applied), std::string("u.txt:1: ") + kNoMark + "\n");
  EXPECT_TRUE(applied.changes.empty());
}

}  // namespace
}  // namespace tibrask
