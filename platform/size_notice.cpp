/*
 * Builds the text for a window too small for the screen and lays it out as cells. make_size_notice
 * wraps each paragraph from size_notice and stores the lines with the window's size; notice_cells
 * then copies them into one flat string, row after row. Nothing is kept between calls, so a new
 * window size needs a new notice.
 */
#include "platform/size_notice.hpp"

#include <algorithm>

#include "platform/console_backend.hpp"

namespace tibrask {

namespace {

// The notice is wrapped to a line of this many columns at most.
constexpr int kNoticeWidth = 80;

}  // namespace

bool window_too_small(int columns, int rows) { return columns < kColumns || rows < kRows; }

std::vector<std::wstring> size_notice(int columns, int rows, const NoticeWording& wording) {
  const std::wstring times = wording.unicode ? L" \u00D7 " : L" x ";
  return {L"Tibrask: enlarge the " + std::wstring(wording.surface) + L" to " +
              std::to_wstring(kColumns) + times + std::to_wstring(kRows) + L" (it is " +
              std::to_wstring(columns) + times + std::to_wstring(rows) + L")",
          L"Esc quits without saving."};
}

std::vector<std::wstring> wrap_words(std::wstring_view text, int width) {
  std::vector<std::wstring> lines;
  // With a limit of 0 the cutting loop below would never shorten a word.
  if (width <= 0) return lines;
  const auto limit = static_cast<std::size_t>(width);
  std::wstring line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(L' ', start);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    // The 1 is the joining space: at width 10, "enlarge" and "the" need 11, so "the" starts a new
    // line.
    if (!line.empty() && line.size() + 1 + word.size() <= limit) {
      line += L' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    // A word of 25 at width 10 gives two full lines; the remaining 5 characters stay open for the
    // next word.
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
  for (const std::wstring& paragraph : size_notice(columns, rows, wording)) {
    const std::vector<std::wstring> wrapped =
        wrap_words(paragraph, std::min(columns, kNoticeWidth));
    notice.lines.insert(notice.lines.end(), wrapped.begin(), wrapped.end());
  }
  return notice;
}

std::u16string notice_cells(const SizeNotice& notice) {
  if (notice.columns <= 0 || notice.rows <= 0) return {};
  const auto columns = static_cast<std::size_t>(notice.columns);
  std::u16string cells(columns * static_cast<std::size_t>(notice.rows), u' ');
  // Lines past the last row are left out, which keeps the index inside cells.
  for (std::size_t i = 0; i < notice.lines.size() && static_cast<int>(i) < notice.rows; ++i) {
    const std::wstring& line = notice.lines[i];
    for (std::size_t j = 0; j < line.size() && j < columns; ++j) {
      cells[i * columns + j] = static_cast<char16_t>(line[j]);
    }
  }
  return cells;
}

}  // namespace tibrask
