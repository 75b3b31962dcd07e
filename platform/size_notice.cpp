/*
 * Builds the message shown in place of the screen when the window is too small. Both the plain
 * paragraphs and the wrapped notice come from one helper, differing only in the character put
 * inside the size. The wrapped form goes through the word wrapper with no-break spaces, which
 * become ordinary spaces afterwards. The result carries its window size, from which the cell grid
 * is then laid out. No state is kept between calls.
 */
#include "platform/size_notice.hpp"

#include <algorithm>
#include <utility>

#include "platform/console_backend.hpp"

namespace tibrask {

namespace {

// The notice is wrapped to a line of this many columns at most.
constexpr int kNoticeWidth = 80;

// Stands for a space that the wrapping must not break at.
constexpr wchar_t kNoBreakSpace = L'\u00A0';

// The notice's paragraphs, with the spaces inside "(it is C × R)" written as
// keep, so that a line never ends inside the window's size.
std::vector<std::wstring> notice_paragraphs(int columns, int rows, const NoticeWording& wording,
                                            wchar_t keep) {
  const std::wstring times = wording.unicode ? L" \u00D7 " : L" x ";
  // Index 1 is the sign itself in both spellings, between its two ordinary spaces.
  const std::wstring kept_times = std::wstring(1, keep) + times[1] + keep;
  return {L"Tibrask: enlarge the " + std::wstring(wording.surface) + L" to " +
              std::to_wstring(kColumns) + times + std::to_wstring(kRows) + L" (it" + keep + L"is" +
              keep + std::to_wstring(columns) + kept_times + std::to_wstring(rows) + L")",
          L"Esc quits without saving."};
}

}  // namespace

// One short side is enough: 120 x 24 is too small for 80 x 25.
bool window_too_small(int columns, int rows) { return columns < kColumns || rows < kRows; }

std::vector<std::wstring> size_notice(int columns, int rows, const NoticeWording& wording) {
  return notice_paragraphs(columns, rows, wording, L' ');
}

std::vector<std::wstring> wrap_words(std::wstring_view text, int width) {
  std::vector<std::wstring> lines;
  if (width <= 0) return lines;
  const auto limit = static_cast<std::size_t>(width);
  std::wstring line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(L' ', start);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view word = text.substr(start, end - start);
    // After the last word this passes the end of the text, which ends the loop.
    start = end + 1;
    if (word.empty()) continue;
    // The 1 is the joining space: at width 10, "Esc quits" (9) and "without" (7) need 17, so a new
    // line starts.
    if (!line.empty() && line.size() + 1 + word.size() <= limit) {
      line += L' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    // A word of exactly the limit stays whole; 25 letters at width 10 give 10, 10 and a remainder
    // of 5 that later words may join.
    while (word.size() > limit) {
      lines.emplace_back(word.substr(0, limit));
      word.remove_prefix(limit);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

SizeNotice make_size_notice(int columns, int rows, const NoticeWording& wording) {
  SizeNotice notice{columns, rows, {}};
  for (const std::wstring& paragraph : notice_paragraphs(columns, rows, wording, kNoBreakSpace)) {
    for (std::wstring line : wrap_words(paragraph, std::min(columns, kNoticeWidth))) {
      // Only after wrapping, since the wrapper would break at ordinary spaces; one character
      // replaces another, so widths hold.
      std::replace(line.begin(), line.end(), kNoBreakSpace, L' ');
      notice.lines.push_back(std::move(line));
    }
  }
  return notice;
}

std::u16string notice_cells(const SizeNotice& notice) {
  // Must precede the casts, where a negative size would become a huge one.
  if (notice.columns <= 0 || notice.rows <= 0) return {};
  const auto columns = static_cast<std::size_t>(notice.columns);
  std::u16string cells(columns * static_cast<std::size_t>(notice.rows), u' ');
  for (std::size_t i = 0; i < notice.lines.size() && static_cast<int>(i) < notice.rows; ++i) {
    const std::wstring& line = notice.lines[i];
    for (std::size_t j = 0; j < line.size() && j < columns; ++j) {
      cells[i * columns + j] = static_cast<char16_t>(line[j]);
    }
  }
  return cells;
}

}  // namespace tibrask
