// The notice a console shows instead of its screen while the window is
// smaller than 80 x 25: its text, wrapped to the window, and the window's
// cells holding it. Both systems show the same notice; each names what the
// user enlarges in its own words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tibrask {

// True when a window of that many columns and rows cannot show the screen.
bool window_too_small(int columns, int rows);

// How a system words the notice: what the user enlarges ("terminal",
// "window"), and whether the × sign can be shown (else an x stands in).
struct NoticeWording {
  std::wstring_view surface = L"terminal";
  bool unicode = true;
};

// The notice as paragraphs: the size wanted and the size it is, then the
// way out.
std::vector<std::wstring> size_notice(int columns, int rows, const NoticeWording& wording);

// The text broken at spaces into lines of at most width characters (longer
// words are cut).
std::vector<std::wstring> wrap_words(std::wstring_view text, int width);

// The notice of a window of columns x rows, each paragraph wrapped to the
// window's width (80 at most) and starting a line of its own; the window's
// size, "(it is C x R)", stays whole on one line wherever it fits in one.
struct SizeNotice {
  int columns = 0;
  int rows = 0;
  std::vector<std::wstring> lines;
};
SizeNotice make_size_notice(int columns, int rows, const NoticeWording& wording);

// The characters of the notice's window, row by row: the lines at the top
// left, as many as fit, and spaces elsewhere.
std::u16string notice_cells(const SizeNotice& notice);

}  // namespace tibrask
