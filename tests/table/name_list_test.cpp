#include "table/name_list.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/name_table.hpp"
#include "tests/support/name_list_round_trip.hpp"

namespace tibrask {
namespace {

using test::check_list_round_trip;
using test::saved_fields;
using test::table_from_bytes;

// The lines of a text ended by LF.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text does not end with a line end";
  return lines;
}

struct SpellCase {
  std::string bytes;
  std::string spelled;
};

TEST(SpellName, WritesGlyphsAndEscapesTheBytesThatCannotBeTyped) {
  const SpellCase cases[] = {
      {"Hi Flyer", "Hi Flyer"},
      {"Tag      ", "Tag"},   // padding left out
      {"  lead", "  lead"},   // leading spaces are part of the name
      {"a b  c ", "a b  c"},  // inner spaces kept
      {"      ", ""},
      {"", ""},
      {std::string("\0", 1), "\\x00"},
      {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
      {"\xFF", "\\xFF"},  // the invisible no-break space
      {"a\\b", "a\\\\b"},
      {"\\x41", "\\\\x41"},                              // a name that looks like an escape
      {"\x80\xE1\xFE", "\xC3\x87\xC3\x9F\xE2\x96\xA0"},  // Ç ß ■
      {std::string("x \0 ", 4), "x \\x00"},              // a space before a zero byte stays
  };
  for (const SpellCase& c : cases) {
    EXPECT_EQ(spell_name(c.bytes), c.spelled) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(FormatNameList, ListsTheDefaultNamesAsTheMenuLabels) {
  const std::vector<std::string> lines = lines_of(format_name_list(default_name_table()));
  ASSERT_EQ(lines.size(), 55u);
  EXPECT_EQ(lines[0], "01. Warm Up");
  EXPECT_EQ(lines[6], "07. Hi Flyer");
  EXPECT_EQ(lines[11], "12. Islands in the Sky");
  EXPECT_EQ(lines[54], "55. More Levels");
}

// Fields filled with the bytes 0, 1, 2, ... 255, 0, 1, ...: every byte value
// appears, and each line is valid UTF-8 with no control character in it.
TEST(FormatNameList, ListsEveryByteValueInPrintableText) {
  std::string bytes;
  for (int i = 0; i < kNameBytes; ++i) bytes += static_cast<char>(i % 256);
  const LevelNameTable table = table_from_bytes(bytes);
  const std::vector<std::string> lines = lines_of(format_name_list(table));
  ASSERT_EQ(lines.size(), 55u);
  // Entry 1 holds bytes 00-06, entry 2 07-10, entry 4 1B-28, entry 10 57-61,
  // entry 12 6E-7F, entry 13 80-8A, entry 26 FD-06.
  EXPECT_EQ(lines[0], "01. \\x00\\x01\\x02\\x03\\x04\\x05\\x06");
  EXPECT_EQ(lines[1], "02. \\x07\\x08\\x09\\x0A\\x0B\\x0C\\x0D\\x0E\\x0F\\x10");
  EXPECT_EQ(lines[3], "04. \\x1B\\x1C\\x1D\\x1E\\x1F !\"#$%&'(");
  EXPECT_EQ(lines[9], "10. WXYZ[\\\\]^_`a");
  EXPECT_EQ(lines[11], "12. nopqrstuvwxyz{|}~\\x7F");
  EXPECT_EQ(lines[12], "13. \u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8");
  EXPECT_EQ(lines[25], "26. \u00B2\u25A0\\xFF\\x00\\x01\\x02\\x03\\x04\\x05\\x06");
  for (const std::string& line : lines) {
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << line;
    }
    EXPECT_EQ(line.find("\xC2\xA0"), std::string::npos) << line;  // no no-break space
  }
  EXPECT_TRUE(check_list_round_trip(table, default_name_table()).empty());
}

// One apply case: a list text against the default names; the changed
// entries with their new names, and the diagnostics as "line:W" or "line:E"
// and a part of the message.
struct ApplyCase {
  const char* what;
  std::string text;
  std::map<int, std::string> changed;
  std::vector<std::pair<std::string, std::string>> diagnostics;
};

// The diagnostics as "line:E" or "line:W" with the message.
std::vector<std::pair<std::string, std::string>> diagnostic_summary(const AppliedList& applied) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const ListDiagnostic& d : applied.diagnostics) {
    const char kind = d.kind == ListDiagnostic::Kind::kError ? 'E' : 'W';
    out.emplace_back(std::to_string(d.line) + ":" + kind, d.message);
  }
  return out;
}

// Checks one case: the diagnostics, the table and the change list.
void check_apply(const ApplyCase& c) {
  SCOPED_TRACE(c.what);
  const LevelNameTable before = default_name_table();
  const AppliedList applied = apply_name_list(before, c.text);
  const auto got = diagnostic_summary(applied);
  ASSERT_EQ(got.size(), c.diagnostics.size()) << ::testing::PrintToString(got);
  bool any_error = false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, c.diagnostics[i].first);
    EXPECT_NE(got[i].second.find(c.diagnostics[i].second), std::string::npos)
        << "message: " << got[i].second;
    any_error = any_error || got[i].first.back() == 'E';
  }
  EXPECT_EQ(applied.ok(), !any_error);
  std::vector<int> changed_entries;
  for (const NameChange& change : applied.changes) {
    changed_entries.push_back(change.entry);
    EXPECT_EQ(change.old_name, before.name(change.entry));
    EXPECT_EQ(change.new_name, applied.table.name(change.entry));
  }
  std::vector<int> want_entries;
  for (const auto& [entry, name] : c.changed) want_entries.push_back(entry);
  EXPECT_EQ(changed_entries, want_entries);
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const auto it = c.changed.find(entry);
    EXPECT_EQ(applied.table.name(entry), it == c.changed.end() ? before.name(entry) : it->second)
        << "entry " << entry;
  }
}

TEST(ApplyNameList, AcceptedForms) {
  const ApplyCase cases[] = {
      {"one rename, the rest kept", "07. Sky High\n", {{7, "Sky High"}}, {}},
      {"any order", "09. B\n03. A\n", {{3, "A"}, {9, "B"}}, {}},
      {"no line end at the end", "07. Sky", {{7, "Sky"}}, {}},
      {"one digit", "7. Sky\n", {{7, "Sky"}}, {}},
      {"comments and blank lines",
       "# my pack\n\n   \n\t\n#07. not this\n07. Sky\n",
       {{7, "Sky"}},
       {}},
      {"CRLF line ends", "07. Sky\r\n08. Tip\r\n", {{7, "Sky"}, {8, "Tip"}}, {}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "07. Sky\n",
       {{7, "Sky"}},
       {}},
      {"byte-order mark before a comment", "\xEF\xBB\xBF# names\n07. Sky\n", {{7, "Sky"}}, {}},
      {"same name", "07. Hi Flyer\n", {}, {}},
      {"same name with trailing spaces", "07. Hi Flyer    \n", {}, {}},
      {"trailing spaces are not part of a name", "07. Sky   \n", {{7, "Sky"}}, {}},
      {"leading spaces are", "07.   Sky\n", {{7, "  Sky"}}, {}},
      {"an empty name", "07. \n", {{7, ""}}, {}},
      {"an empty name without the space", "07.\n", {{7, ""}}, {}},
      {"escapes",
       "07. a\\x01b\\\\c\\xffd\\x20\n",
       {{7, std::string("a\x01") + "b\\c\xFF"
                                   "d"}},
       {}},
      {"a zero byte", "07. \\x00\n", {{7, std::string(1, '\0')}}, {}},
      {"glyphs", "07. \xC3\x87\xC3\xA9\xE2\x96\x91\xC2\xA0\n", {{7, "\x80\x82\xB0\xFF"}}, {}},
      {"too long: cut with a warning",
       "08. Tiger\n",
       {{8, "Tig"}},
       {{"1:W", "08. name longer than its field of 3 characters, cut to \"Tig\""}}},
      {"cut to the current name: a warning, no change",
       "08. Tagline\n",
       {},
       {{"1:W", "field of 3"}}},
      {"trailing spaces do not count towards the width", "08. Tig       \n", {{8, "Tig"}}, {}},
  };
  for (const ApplyCase& c : cases) check_apply(c);
}

TEST(ApplyNameList, EveryBadLineIsAnError) {
  const ApplyCase cases[] = {
      {"no number", "Sky\n", {}, {{"1:E", "expected a line of the form 'NN. name'"}}},
      {"leading space", " 07. Sky\n", {}, {{"1:E", "expected a line"}}},
      {"entry 0", "00. Sky\n", {}, {{"1:E", "no entry 00; the entries are 01 to 55"}}},
      {"entry 56", "56. Sky\n", {}, {{"1:E", "no entry 56"}}},
      {"a huge number", "99999999999999999999. Sky\n", {}, {{"1:E", "no entry 9999"}}},
      {"no full stop", "07 Sky\n", {}, {{"1:E", "expected '.' after the entry number"}}},
      {"no space", "07.Sky\n", {}, {{"1:E", "expected a space after '07.'"}}},
      {"listed twice",
       "07. A\n\n7. B\n",
       {{7, "A"}},
       {{"3:E", "entry 07 is listed again (first on line 1)"}}},
      {"outside code page 437",
       "07. \xE2\x82\xAC\n",
       {},
       {{"1:E", "(U+20AC) is not in code page 437"}}},
      {"glyph of a control byte",
       "07. \xE2\x98\xBA\n",
       {},
       {{"1:E", "glyph of control byte 0x01"}}},
      {"glyph of byte 7F", "07. \xE2\x8C\x82\n", {}, {{"1:E", "control byte 0x7F"}}},
      {"a tab", "07. a\tb\n", {}, {{"1:E", "control character U+0009"}}},
      {"a lone CR", "07. a\rb\n", {}, {{"1:E", "control character U+000D"}}},
      {"a zero byte", std::string("07. a\0b\n", 8), {}, {{"1:E", "control character U+0000"}}},
      {"DEL", "07. a\x7F\n", {}, {{"1:E", "control character U+007F"}}},
      {"a C1 control",
       "07. x\xC2\x9Bx\n",
       {},
       {{"1:E", "control character U+009B is not in code page 437 (column 6)"}}},
      {"the last C1 control", "07. \xC2\x9F\n", {}, {{"1:E", "control character U+009F"}}},
      {"unknown escape", "07. a\\n\n", {}, {{"1:E", "malformed escape at column 6"}}},
      {"short escape", "07. \\x4\n", {}, {{"1:E", "malformed escape"}}},
      {"escape with no hex digits", "07. \\xZZ\n", {}, {{"1:E", "malformed escape"}}},
      {"backslash at the end", "07. a\\\n", {}, {{"1:E", "malformed escape"}}},
      {"cut UTF-8", "07. \xC3\n", {}, {{"1:E", "not valid UTF-8 at column 5"}}},
      {"overlong UTF-8", "07. \xE0\x80\xAF\n", {}, {{"1:E", "not valid UTF-8"}}},
      {"surrogate", "07. \xED\xA0\x80\n", {}, {{"1:E", "not valid UTF-8"}}},
      {"Latin-1, not UTF-8", "07. Caf\xE9\n", {}, {{"1:E", "not valid UTF-8 at column 8"}}},
      {"a byte-order mark after the start",
       "07. A\n\xEF\xBB\xBF"
       "08. B\n",
       {{7, "A"}},
       {{"2:E", "a second byte-order mark (UTF-8)"}}},
      {"every bad line, good ones among them",
       "01. Fine\n02x\n03. Good\n99. No\n04. \\q\n08. Tiger\n",
       {{1, "Fine"}, {3, "Good"}, {8, "Tig"}},
       {{"2:E", "expected '.'"},
        {"4:E", "no entry 99"},
        {"5:E", "malformed escape"},
        {"6:W", "cut to \"Tig\""}}},
  };
  // The lines that parse still reach the table: not saving it is the
  // caller's part, on ok() being false.
  for (const ApplyCase& c : cases) check_apply(c);
}

TEST(DescribeNameList, ChangesAndDiagnostics) {
  EXPECT_EQ(describe_change({12, "Islands in the Sky", "Isle\\\x01"}),
            "12. Islands in the Sky -> Isle\\\\\\x01");
  EXPECT_EQ(describe_change({7, "Hi Flyer", ""}), "07. Hi Flyer -> ");
  EXPECT_EQ(describe_diagnostic("names.txt", {ListDiagnostic::Kind::kError, 4, "no entry 99"}),
            "names.txt:4: no entry 99");
  EXPECT_EQ(describe_diagnostic("-", {ListDiagnostic::Kind::kWarning, 1, "cut"}),
            "-:1: warning: cut");
  // The source is a file name from outside: shown, never acted on.
  EXPECT_EQ(describe_diagnostic("a\x1B[2Jb\xC2\x9B.txt", {ListDiagnostic::Kind::kError, 2, "x"}),
            "a\\x1B[2JbU+009B.txt:2: x");
}

// Only the first 20 diagnostics are described, in line order, and then one
// line counts the rest, with the source shown printably.
TEST(DescribeNameList, DiagnosticsPastTheTwentiethAreCounted) {
  // Lines "<count> bad lines" of a list whose every line is "x": the
  // diagnostics and what describe_diagnostics makes of them.
  const auto described = [](int count, std::string_view source) {
    std::string list;
    for (int i = 0; i < count; ++i) list += "x\n";
    return describe_diagnostics(source, apply_name_list(default_name_table(), list).diagnostics);
  };
  const auto bad_line = [](int line) {
    return "l.txt:" + std::to_string(line) + ": expected a line of the form 'NN. name'";
  };
  for (const int count : {0, 1, 20}) {
    SCOPED_TRACE(count);
    std::vector<std::string> expected;
    for (int line = 1; line <= count; ++line) expected.push_back(bad_line(line));
    EXPECT_EQ(described(count, "l.txt"), expected);
  }
  const struct {
    int count;
    std::string last;
  } kCounted[] = {
      {21, "... and 1 more problem in l.txt"},
      {10'000, "... and 9980 more problems in l.txt"},
  };
  for (const auto& c : kCounted) {
    SCOPED_TRACE(c.count);
    const std::vector<std::string> lines = described(c.count, "l.txt");
    ASSERT_EQ(lines.size(), 21u);
    for (int line = 1; line <= 20; ++line)
      EXPECT_EQ(lines[static_cast<std::size_t>(line - 1)], bad_line(line));
    EXPECT_EQ(lines[20], c.last);
  }
  // Warnings count among the problems, in line order with the errors.
  std::string list;
  for (int entry = 1; entry <= 22; ++entry) {
    list += label_prefix(entry) +
            std::string(static_cast<std::size_t>(field_spec(entry).width) + 1, 'w') + "\n";
  }
  list += "bad\n";
  const AppliedList applied = apply_name_list(default_name_table(), list);
  const std::vector<std::string> lines = describe_diagnostics("a\x1B[2J.txt", applied.diagnostics);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_TRUE(lines[19].starts_with("a\\x1B[2J.txt:20: warning: 20. name longer than its field"))
      << lines[19];
  EXPECT_EQ(lines[20], "... and 3 more problems in a\\x1B[2J.txt");
}

// The names of a report line "NN. old -> new" read back: a name in double
// quotes ends at the next quote, one without them at the first " -> ".
std::pair<std::string, std::string> read_report_line(std::string_view line) {
  std::string_view rest = line.substr(4);
  std::string old_name;
  if (rest.starts_with('"')) {
    const std::size_t close = rest.find('"', 1);
    old_name = std::string(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    EXPECT_TRUE(rest.starts_with(" -> ")) << line;
  } else {
    const std::size_t arrow = rest.find(" -> ");
    old_name = std::string(rest.substr(0, arrow));
    rest.remove_prefix(arrow);
  }
  rest.remove_prefix(4);
  if (rest.starts_with('"')) {
    EXPECT_TRUE(rest.size() >= 2 && rest.ends_with('"') && rest.find('"', 1) == rest.size() - 1)
        << line;
    rest = rest.substr(1, rest.size() - 2);
  }
  return {old_name, std::string(rest)};
}

// The bytes a list line "07. spelled" gives entry 7.
std::string bytes_of_spelling(const std::string& spelled) {
  const AppliedList applied = apply_name_list(LevelNameTable{}, "07. " + spelled + "\n");
  EXPECT_TRUE(applied.ok()) << spelled;
  const std::string& name = applied.table.name(7);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// A name that would let a report line read two ways is quoted, and each
// side reads back, by the list's own rules, as the bytes it stands for.
TEST(DescribeNameList, NamesThatCouldReadTwoWaysAreQuoted) {
  struct Case {
    std::string old_name;
    std::string new_name;
    std::string line;
  };
  const Case cases[] = {
      {"Hi Flyer", "a -> b", "07. Hi Flyer -> \"a -> b\""},
      {"a -> b", "Sky", "07. \"a -> b\" -> Sky"},
      {"Up ->", "> x", "07. \"Up ->\" -> > x"},  // else it would read "Up", "-> > x"
      {"Hi", "-> x", "07. Hi -> -> x"},
      {" Sky", "Sky ", "07. \" Sky\" -> Sky"},  // the field's trailing spaces are not listed
      {"Hi", " a -> ", "07. Hi -> \" a ->\""},
      {"\"Q\" x", "Q\"s", "07. \"\\x22Q\\x22 x\" -> Q\"s"},
      {"a->b", "a- > b", "07. a->b -> a- > b"},
      {"Hi", "\\ -> \x01", "07. Hi -> \"\\\\ -> \\x01\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = describe_change({7, c.old_name, c.new_name});
    EXPECT_EQ(line, c.line);
    const auto [old_spelled, new_spelled] = read_report_line(line);
    EXPECT_EQ(bytes_of_spelling(old_spelled),
              c.old_name.substr(0, c.old_name.find_last_not_of(' ') + 1));
    EXPECT_EQ(bytes_of_spelling(new_spelled),
              c.new_name.substr(0, c.new_name.find_last_not_of(' ') + 1));
  }
}

// Draws field bytes from a few biased mixes, so that escapes, backslashes and
// spaces (trailing ones most of all) come up often next to the other bytes.
std::string random_field_bytes(std::mt19937_64& engine, std::size_t count) {
  static constexpr char kTricky[] = {' ',    '\\',   'x',    '0',  '\x00', '\x01', '\x1F',
                                     '\x7F', '\xFF', '\xA0', '\r', '\n',   '#',    '.'};
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> tricky(0, sizeof kTricky - 1);
  const int mix = std::uniform_int_distribution<int>(0, 2)(engine);
  std::string bytes(count, '\0');
  for (char& c : bytes) {
    c = mix == 0 || byte(engine) % 2 == 0 ? static_cast<char>(byte(engine))
                                          : kTricky[tricky(engine)];
  }
  return bytes;
}

// A random table; a third of its names end in spaces, some are all spaces.
LevelNameTable random_table(std::mt19937_64& engine) {
  LevelNameTable table;
  std::uniform_int_distribution<int> shape(0, 5);
  for (const FieldSpec& field : kFieldSpecs) {
    const auto width = static_cast<std::size_t>(field.width);
    std::string name = random_field_bytes(engine, width);
    const int how = shape(engine);
    if (how <= 1) {
      const std::size_t keep = std::uniform_int_distribution<std::size_t>(0, width)(engine);
      name.replace(keep, width - keep, width - keep, ' ');
    }
    if (how == 2 && shape(engine) == 0) name.assign(width, ' ');
    table.set_name(field.number, name);
  }
  return table;
}

// Any table, listed and applied to any other table, saves the same bytes.
TEST(NameListRoundTrip, RandomTablesComeBackByteForByte) {
  constexpr std::uint64_t kSeed = 1100;
  constexpr int kCases = 600;
  std::mt19937_64 engine(kSeed);
  for (int n = 0; n < kCases; ++n) {
    const LevelNameTable original = random_table(engine);
    const LevelNameTable other = n % 3 == 0 ? default_name_table() : random_table(engine);
    const std::vector<std::string> failures = check_list_round_trip(original, other);
    for (const std::string& failure : failures) ADD_FAILURE() << "case " << n << ": " << failure;
    if (!failures.empty()) break;
  }
}

// Random texts made of list-like pieces never break the parse's rules.
TEST(NameListRoundTrip, RandomTextsKeepTheParseRules) {
  static const std::string kPieces[] = {
      "07. ", "7.",       "55. ", "56. ",         "# ",   "\n",
      "\r\n", " ",        "\\",   "\\x",          "\\\\", "4F",
      "A",    "\xC3\x87", "\xC3", "\xE2\x98\xBA", "\t",   "Tiger of the long name",
      "\x1B", "\x7F",     "\xFF", "\xC2\x9B"};
  std::mt19937_64 engine(1101);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  for (int n = 0; n < 400; ++n) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += kPieces[piece(engine)];
    const std::vector<std::string> failures = test::check_any_list(random_table(engine), text);
    for (const std::string& failure : failures) ADD_FAILURE() << "case " << n << ": " << failure;
    if (!failures.empty()) break;
  }
}

}  // namespace
}  // namespace tibrask
