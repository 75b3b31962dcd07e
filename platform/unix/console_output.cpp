// The output half of the Unix terminal backend: whether the terminal can
// show us at all, the curses session, and the frames drawn as code page 437
// glyphs (or their narrow stand-ins) in the styles the terminal offers.
#include "platform/unix/console_output.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/console_backend.hpp"
#include "platform/cp437.hpp"
#include "platform/fatal_error.hpp"
#include "platform/unix/job_control.hpp"
#include "platform/unix/terminal_tables.hpp"

#include <term.h>
// term.h names every capability as a macro; these clash with our own names.
#undef bell
#undef clear_screen
#undef columns
#undef cursor_visible
#undef lines
#undef set_foreground

namespace tibrask {

namespace {

// True when a terminfo string capability is present.
bool has_capability(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

// The curses attributes of a style (without colour).
attr_t style_attributes(const CellStyle& style) {
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.dim) attributes |= A_DIM;
  if (style.reverse) attributes |= A_REVERSE;
  if (style.blink) attributes |= A_BLINK;
  return attributes;
}

// The bytes that give the terminal back in a crash: leave the alternate
// screen, show the cursor, plain colours.
std::string crash_reset_bytes() {
  std::string bytes;
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    const char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) bytes += value;
  }
  return bytes;
}

// True when the locale's character set has ch and shows it in one column.
bool locale_has(char32_t ch) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const auto wide = static_cast<wchar_t>(ch);
  return std::wcrtomb(bytes, wide, &state) != static_cast<std::size_t>(-1) && wcwidth(wide) == 1;
}

// The C library's transliteration into the locale's character set, which
// finds the look-alike of a glyph the set lacks (e for an accented e where
// the set has no accents). Closed when it goes.
class Transliteration {
 public:
  Transliteration() {
    const std::string to = std::string(nl_langinfo(CODESET)) + "//TRANSLIT";
    descriptor_ = iconv_open(to.c_str(), "WCHAR_T");
  }
  ~Transliteration() {
    if (open()) iconv_close(descriptor_);
  }
  Transliteration(const Transliteration&) = delete;
  Transliteration& operator=(const Transliteration&) = delete;

  // The one character of the set that ch becomes, if it becomes one that
  // the set shows in one column; 0 otherwise (none, several, or the '?' of
  // a character with no look-alike).
  char32_t look_alike(char32_t ch) {
    if (!open()) return 0;
    auto wide = static_cast<wchar_t>(ch);
    char bytes[16];
    char* in = reinterpret_cast<char*>(&wide);
    char* out = bytes;
    std::size_t in_left = sizeof wide;
    std::size_t out_left = sizeof bytes;
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(descriptor_, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
      return 0;
    }
    if (iconv(descriptor_, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1)) {
      return 0;
    }
    const auto length = static_cast<std::size_t>(out - bytes);
    std::mbstate_t state{};
    wchar_t result = 0;
    if (length == 0 || std::mbrtowc(&result, bytes, length, &state) != length) return 0;
    if (result == L'?' || !locale_has(static_cast<char32_t>(result))) return 0;
    return static_cast<char32_t>(result);
  }

 private:
  bool open() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t descriptor_;
};

}  // namespace

std::string console_problem() {
  if (isatty(STDIN_FILENO) == 0) return "standard input is not a terminal";
  if (isatty(STDOUT_FILENO) == 0) return "standard output is not a terminal";
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    if (error == 1) return "the terminal is a hardcopy terminal";
    // The caller's report shows TERM in the printable form of outside text.
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return "the terminal type is not known (set TERM)";
    return "the terminal type '" + std::string(type) + "' is not known (set TERM)";
  }
  const bool can_place_cursor = has_capability("cup");
  const std::string name = termname() != nullptr ? termname() : "";
  del_curterm(cur_term);
  if (!can_place_cursor) return "the terminal (" + name + ") cannot place the cursor";
  return "";
}

// ---- The session ---------------------------------------------------------

CursesSession::CursesSession(const termios& original) : original_(original) {
  // Before curses starts, which installs its own SIGTSTP handler where it
  // finds none.
  install_terminal_handlers();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    remove_terminal_handlers();
    throw FatalError{"cannot start the terminal", 0};
  }
  // Until its first endwin, ncurses writes at every cursor move of an
  // update; leaving and entering once puts it in its running state, where
  // a whole update goes out in as few writes as its buffer allows.
  endwin();
  doupdate();
  set_crash_restore(crash_reset_bytes(), original_);
  // No keypad mode: the terminal keeps sending its keys in its normal forms,
  // which the key decoder reads along with the application forms; curses
  // itself reads no input.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);  // never leave a refresh half done because a key is waiting
  leaveok(stdscr, TRUE);
  curs_set(0);
}

CursesSession::~CursesSession() {
  clear_crash_restore();
  // Given back already by a suspend; or ending from the background, where the
  // terminal is the shell's and touching it would suspend us again.
  if (isendwin() == FALSE && terminal_in_foreground()) endwin();
  delscreen(screen_);
  remove_terminal_handlers();
}

void CursesSession::suspend() {
  clear_crash_restore();
  endwin();
}

void CursesSession::resume() {
  // After a suspend the next update takes the terminal again by itself;
  // after a suspend we did not see coming (SIGSTOP), the shell may have changed
  // the line settings meanwhile.
  if (isendwin() == FALSE) reset_prog_mode();
  set_crash_restore(crash_reset_bytes(), original_);
}

// ---- Drawing -------------------------------------------------------------

TerminalScreen::TerminalScreen(bool unicode) : unicode_(unicode) {
  choose_styles();
  choose_glyphs();
}

void TerminalScreen::choose_styles() {
  TerminalLook look;
  const attr_t offered = termattrs();
  look.has_dim = (offered & A_DIM) != 0;
  look.has_bold = (offered & A_BOLD) != 0;
  look.has_reverse = (offered & A_REVERSE) != 0;

  // Some terminals drop attributes next to colours (the ncv capability):
  // with colours, only the others count.
  TerminalLook colour_look = look;
  if (const int no_colour_video = tigetnum("ncv"); no_colour_video > 0) {
    colour_look.has_reverse = look.has_reverse && (no_colour_video & 4) == 0;
    colour_look.has_dim = look.has_dim && (no_colour_video & 16) == 0;
    colour_look.has_bold = look.has_bold && (no_colour_video & 32) == 0;
  }
  const bool colour = has_colors() && start_color() == OK;
  for (const ColourDepth depth : {ColourDepth::kSixteen, ColourDepth::kEight}) {
    if (!colour) break;
    if (depth == ColourDepth::kSixteen && COLORS < 16) continue;
    colour_look.depth = depth;
    bool all_set = true;
    for (int c = 0; c < 32 && all_set; ++c) {
      const CellStyle style = cell_style(c, colour_look);
      const auto pair = static_cast<short>(style.colour + 1);
      all_set = pair < COLOR_PAIRS &&
                init_pair(pair, static_cast<short>(style.colour), COLOR_BLACK) == OK;
      attributes_[static_cast<std::size_t>(c)] = style_attributes(style);
      pairs_[static_cast<std::size_t>(c)] = pair;
    }
    if (all_set) return;
  }
  // No usable colour pairs: attributes alone, on the terminal's own colours.
  look.depth = ColourDepth::kNone;
  for (int c = 0; c < 32; ++c) {
    attributes_[static_cast<std::size_t>(c)] = style_attributes(cell_style(c, look));
    pairs_[static_cast<std::size_t>(c)] = 0;
  }
}

void TerminalScreen::choose_glyphs() {
  Transliteration transliteration;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const auto glyph = static_cast<wchar_t>(kCp437Glyphs[byte]);
    if (unicode_) {
      // A glyph the locale cannot show in one column would shift the row.
      wide_glyphs_[byte] = wcwidth(glyph) == 1 ? glyph : L'?';
      continue;
    }
    // Another locale: curses writes a wide character in the locale's own
    // character set, so each glyph the set has is drawn as itself.
    LocaleOffer offer;
    offer.has_glyph = locale_has(kCp437Glyphs[byte]);
    if (!offer.has_glyph) offer.look_alike = transliteration.look_alike(kCp437Glyphs[byte]);
    const LocaleGlyph drawn = locale_glyph(static_cast<std::uint8_t>(byte), offer);
    wide_glyphs_[byte] = drawn.acs != 0 ? L'\0' : static_cast<wchar_t>(drawn.ch);
    if (drawn.acs != 0) narrow_glyphs_[byte] = NCURSES_ACS(static_cast<unsigned char>(drawn.acs));
  }
}

void TerminalScreen::draw_cell(int row, int column, const Cell& cell) {
  const std::size_t colour = cell.colour % 32u;
  if (wide_glyphs_[cell.byte] != L'\0') {
    const wchar_t text[2] = {wide_glyphs_[cell.byte], L'\0'};
    cchar_t drawn;
    setcchar(&drawn, text, attributes_[colour], pairs_[colour], nullptr);
    mvwadd_wchnstr(stdscr, row - 1, column - 1, &drawn, 1);
  } else {
    // The terminal's line drawing.
    const chtype drawn = narrow_glyphs_[cell.byte] | attributes_[colour] |
                         static_cast<chtype>(COLOR_PAIR(pairs_[colour]));
    mvwaddchnstr(stdscr, row - 1, column - 1, &drawn, 1);
  }
}

void TerminalScreen::paint(const Screen& wanted, const Screen* shown, bool everything) {
  bool changed = everything;
  if (everything) {
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = wanted.at(row, column);
      if (!everything && shown != nullptr && cell == shown->at(row, column)) continue;
      draw_cell(row, column, cell);
      changed = true;
    }
  }

  const int row = std::clamp(wanted.cursor_row, 1, kRows) - 1;
  const int column = std::clamp(wanted.cursor_column, 1, kColumns) - 1;
  const bool want_cursor = wanted.cursor_visible;
  if (want_cursor) {
    changed = changed || !cursor_on_ || row != cursor_row_ || column != cursor_column_;
    leaveok(stdscr, FALSE);
    wmove(stdscr, row, column);
  } else {
    leaveok(stdscr, TRUE);
    if (cursor_on_) {
      curs_set(0);
      cursor_on_ = false;
    }
  }
  if (!changed) return;
  wrefresh(stdscr);
  if (want_cursor && !cursor_on_) {
    curs_set(1);
    cursor_on_ = true;
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void TerminalScreen::show_notice(const SizeNotice& notice) {
  werase(stdscr);
  const std::vector<std::wstring>& lines = notice.lines;
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < notice.rows; ++i) {
    mvwaddnwstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(),
                static_cast<int>(lines[i].size()));
  }
  leaveok(stdscr, TRUE);
  clearok(curscr, TRUE);
  wrefresh(stdscr);
  // Hidden only now: after a suspend the refresh is what enters the alternate
  // screen again, and terminals that keep the cursor's visibility with the
  // screen they leave would otherwise give it back hidden at the end.
  curs_set(0);
  cursor_on_ = false;
}

TerminalSize TerminalScreen::follow_size() {
  winsize size{};
  TerminalSize now{COLS, LINES};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    now = {size.ws_col, size.ws_row};
  }
  if (now.rows != LINES || now.columns != COLS) resize_term(now.rows, now.columns);
  return now;
}

void TerminalScreen::bell() { beep(); }

}  // namespace tibrask
