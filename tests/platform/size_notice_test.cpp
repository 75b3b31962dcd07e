// The notice of a window smaller than 80 x 25, as both systems show it: its
// text in each system's words, the wrapping, and the window's cells.
#include "platform/size_notice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tibrask {
namespace {

// The first field is the noun that follows "enlarge the"; the second picks the sign between the
// two numbers of a size, U+00D7 when true and a plain x when false.
constexpr NoticeWording kTerminal{L"terminal", true};
constexpr NoticeWording kTerminalWithoutUnicode{L"terminal", false};
constexpr NoticeWording kWindow{L"window", true};

TEST(WindowSize, SmallerThanTheScreenInEitherDirectionIsTooSmall) {
  struct Case {
    int columns, rows;
    bool too_small;
  };
  // The limit itself passes: 80 x 25 is large enough, while being one column or one row short is
  // enough to fail.
  const Case cases[] = {
      {80, 25, false}, {200, 60, false}, {79, 25, true}, {80, 24, true}, {40, 10, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_too_small(c.columns, c.rows), c.too_small) << c.columns << " x " << c.rows;
  }
}

TEST(SizeNotice, NamesBothSizesAndTheWayOutInEachSystemsWords) {
  using Paragraphs = std::vector<std::wstring>;
  EXPECT_EQ(size_notice(60, 20, kTerminal),
            (Paragraphs{L"Tibrask: enlarge the terminal to 80 \u00D7 25 (it is 60 \u00D7 20)",
                        L"Esc quits without saving."}));
  EXPECT_EQ(size_notice(79, 25, kTerminalWithoutUnicode),
            (Paragraphs{L"Tibrask: enlarge the terminal to 80 x 25 (it is 79 x 25)",
                        L"Esc quits without saving."}));
  EXPECT_EQ(size_notice(60, 20, kWindow),
            (Paragraphs{L"Tibrask: enlarge the window to 80 \u00D7 25 (it is 60 \u00D7 20)",
                        L"Esc quits without saving."}));
}

TEST(SizeNotice, WrapsAtSpacesWithinTheWidth) {
  struct Case {
    std::wstring_view text;
    int width;
    std::vector<std::wstring> lines;
  };
  // "enlarge the" is exactly 11 characters, so width 11 keeps it whole and drops the space at the
  // break. At width 7 the 8-letter "terminal" has no space to break at and is cut into "termina"
  // and "l". A run of two spaces leaves no empty line between the words, and width 0 gives no
  // lines at all.
  const Case kCases[] = {
      {L"enlarge the terminal", 80, {L"enlarge the terminal"}},
      {L"enlarge the terminal", 11, {L"enlarge the", L"terminal"}},
      {L"enlarge the terminal", 7, {L"enlarge", L"the", L"termina", L"l"}},
      {L"a  b", 1, {L"a", L"b"}},
      {L"anything", 0, {}},
  };
  for (const Case& c : kCases) EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.width;
}

// The rows of a notice's cells, with trailing spaces removed.
std::vector<std::u16string> notice_rows(int columns, int rows, const NoticeWording& wording) {
  // The cells come as one flat string, row after row with no separators, so row r starts at index
  // r * columns.
  const std::u16string cells = notice_cells(make_size_notice(columns, rows, wording));
  std::vector<std::u16string> out;
  for (int row = 0; row < rows; ++row) {
    std::u16string line =
        cells.substr(static_cast<std::size_t>(row * columns), static_cast<std::size_t>(columns));
    // On a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole line
    // is erased. A row holding "saving." gives 6, and erasing starts at 7.
    line.erase(line.find_last_not_of(u' ') + 1);
    out.push_back(line);
  }
  return out;
}

// Each paragraph starts a line of its own: the sizes, then the way out;
// the rest of the window is blank.
TEST(SizeNotice, StandsAtTheTopLeftWrappedToTheWindow) {
  struct Case {
    const char* name;
    int columns, rows;
    NoticeWording wording;
    std::vector<std::u16string> lines;
  };
  // With the terminal wording at 60 x 20, the first paragraph takes 40 characters, a space and 15
  // for the window's size, 56 in all, and stays on one line. At 50 columns the size moves down as
  // a whole, and at 41 the first 40 characters still fit.
  const Case kCases[] = {
      {"terminal, wide",
       60,
       20,
       kTerminal,
       {u"Tibrask: enlarge the terminal to 80 \u00D7 25 (it is 60 \u00D7 20)",
        u"Esc quits without saving."}},
      {"window, wide",
       60,
       20,
       kWindow,
       {u"Tibrask: enlarge the window to 80 \u00D7 25 (it is 60 \u00D7 20)",
        u"Esc quits without saving."}},
      {"terminal, narrow",
       20,
       10,
       kTerminal,
       {u"Tibrask: enlarge the", u"terminal to 80 \u00D7 25", u"(it is 20 \u00D7 10)",
        u"Esc quits without", u"saving."}},
      {"window, narrow",
       20,
       10,
       kWindow,
       {u"Tibrask: enlarge the", u"window to 80 \u00D7 25", u"(it is 20 \u00D7 10)",
        u"Esc quits without", u"saving."}},
      // The window's size is never broken across lines: before, a window of
      // 50 columns showed "(it is 50 ×" / "20)", a terminal "(it is 50" /
      // "× 20)".
      {"terminal, 50 columns",
       50,
       20,
       kTerminal,
       {u"Tibrask: enlarge the terminal to 80 \u00D7 25", u"(it is 50 \u00D7 20)",
        u"Esc quits without saving."}},
      {"window, 50 columns",
       50,
       20,
       kWindow,
       {u"Tibrask: enlarge the window to 80 \u00D7 25", u"(it is 50 \u00D7 20)",
        u"Esc quits without saving."}},
      {"terminal, 41 columns",
       41,
       25,
       kTerminal,
       {u"Tibrask: enlarge the terminal to 80 \u00D7 25", u"(it is 41 \u00D7 25)",
        u"Esc quits without saving."}},
      {"window, 41 columns",
       41,
       25,
       kWindow,
       {u"Tibrask: enlarge the window to 80 \u00D7 25", u"(it is 41 \u00D7 25)",
        u"Esc quits without saving."}},
      {"terminal without Unicode, 50 columns",
       50,
       20,
       kTerminalWithoutUnicode,
       {u"Tibrask: enlarge the terminal to 80 x 25", u"(it is 50 x 20)",
        u"Esc quits without saving."}},
      // The widest line is 80 columns however wide the window is.
      {"terminal, wider than the screen but short",
       120,
       3,
       kTerminal,
       {u"Tibrask: enlarge the terminal to 80 \u00D7 25 (it is 120 \u00D7 3)",
        u"Esc quits without saving."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::u16string> rows = notice_rows(c.columns, c.rows, c.wording);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rows));
    for (std::size_t row = 0; row < rows.size(); ++row) {
      // Rows past the listed lines must be empty: a 60 x 20 case lists two lines, so rows 2 to 19
      // are compared with an empty string.
      EXPECT_EQ(rows[row], row < c.lines.size() ? c.lines[row] : u"") << "row " << row;
    }
  }
}

// At every width where it fits, the window's size stands whole on one line.
TEST(SizeNotice, KeepsTheWindowsSizeOnOneLine) {
  struct Wording {
    const char* name;
    NoticeWording wording;
  };
  const Wording kWordings[] = {
      {"terminal", kTerminal}, {"window", kWindow}, {"without Unicode", kTerminalWithoutUnicode}};
  for (const Wording& w : kWordings) {
    const std::wstring times = w.wording.unicode ? L" \u00D7 " : L" x ";
    // With two-digit numbers "(it is 15 x 20)" is 15 characters long, so 15 columns is the
    // narrowest width that can hold it.
    for (int columns = 15; columns < 80; ++columns) {
      for (const int rows : {3, 20, 25}) {
        const std::wstring size =
            L"(it is " + std::to_wstring(columns) + times + std::to_wstring(rows) + L")";
        const SizeNotice notice = make_size_notice(columns, rows, w.wording);
        // The search covers the wrapped lines, not the cells, so a line below the window's last
        // row counts too. At 15 x 3 the terminal wording has 40 characters before the size, at
        // least three lines of 15, which puts the size on the fourth line or later.
        EXPECT_TRUE(std::ranges::any_of(
            notice.lines,
            [&](const std::wstring& line) { return line.find(size) != std::wstring::npos; }))
            << w.name << ", " << columns << " x " << rows;
      }
    }
  }
}

TEST(SizeNotice, ATinyWindowShowsWhatFits) {
  const std::u16string cells = notice_cells(make_size_notice(8, 2, kTerminal));
  ASSERT_EQ(cells.size(), 16u);
  // "Tibrask:" fills the 8 columns of the first row, so no blank separates it from "enlarge",
  // which is padded with one space. The lines that would follow are cut off.
  EXPECT_EQ(cells, u"Tibrask:enlarge ");
  EXPECT_EQ(notice_cells(make_size_notice(0, 0, kTerminal)), u"");
}

}  // namespace
}  // namespace tibrask
