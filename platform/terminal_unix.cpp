// The console shown on the user's terminal through ncursesw: cells drawn as
// their code page 437 glyphs, keys turned into console key strings, and the
// terminal handed back as it was on every end.
#include "platform/system_console.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <strings.h>

#include "platform/cp437.hpp"
#include "platform/stop.hpp"
#include "platform/stop_unix.hpp"
#include "platform/terminal_tables.hpp"

#define NCURSES_NOMACROS
#include <curses.h>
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

struct KeyCodeEntry {
  int code;
  Key key;
};

// Curses key codes and the console key they stand for. Find and Select are
// what xterm's description calls the keys that tmux and screen send for Home
// and End; the keypad corners and the shifted keys act as the plain ones.
constexpr auto kKeyCodes = std::to_array<KeyCodeEntry>({
    {KEY_UP, Key::extended(scan::kUp)},
    {KEY_DOWN, Key::extended(scan::kDown)},
    {KEY_LEFT, Key::extended(scan::kLeft)},
    {KEY_RIGHT, Key::extended(scan::kRight)},
    {KEY_HOME, Key::extended(scan::kHome)},
    {KEY_END, Key::extended(scan::kEnd)},
    {KEY_PPAGE, Key::extended(scan::kPageUp)},
    {KEY_NPAGE, Key::extended(scan::kPageDown)},
    {KEY_IC, Key::extended(scan::kInsert)},
    {KEY_DC, Key::extended(scan::kDelete)},
    {KEY_FIND, Key::extended(scan::kHome)},
    {KEY_SELECT, Key::extended(scan::kEnd)},
    {KEY_A1, Key::extended(scan::kHome)},
    {KEY_A3, Key::extended(scan::kPageUp)},
    {KEY_C1, Key::extended(scan::kEnd)},
    {KEY_C3, Key::extended(scan::kPageDown)},
    {KEY_SR, Key::extended(scan::kUp)},
    {KEY_SF, Key::extended(scan::kDown)},
    {KEY_SLEFT, Key::extended(scan::kLeft)},
    {KEY_SRIGHT, Key::extended(scan::kRight)},
    {KEY_SHOME, Key::extended(scan::kHome)},
    {KEY_SEND, Key::extended(scan::kEnd)},
    {KEY_SIC, Key::extended(scan::kInsert)},
    {KEY_SDC, Key::extended(scan::kDelete)},
    {KEY_F(1), Key::extended(scan::kF1)},
    {KEY_F(2), Key::extended(scan::kF1 + 1)},
    {KEY_F(3), Key::extended(scan::kF1 + 2)},
    {KEY_F(4), Key::extended(scan::kF1 + 3)},
    {KEY_F(5), Key::extended(scan::kF1 + 4)},
    {KEY_F(6), Key::extended(scan::kF1 + 5)},
    {KEY_F(7), Key::extended(scan::kF1 + 6)},
    {KEY_F(8), Key::extended(scan::kF1 + 7)},
    {KEY_F(9), Key::extended(scan::kF1 + 8)},
    {KEY_F(10), Key::extended(scan::kF1 + 9)},
    {KEY_F(11), Key::extended(scan::kF11)},
    {KEY_F(12), Key::extended(scan::kF12)},
    {KEY_ENTER, Key::character(key_byte::kEnter)},
    {KEY_BACKSPACE, Key::character(key_byte::kBackspace)},
});

// An escape sequence that some terminal sends for a key, with the curses
// code it is bound to when the terminal description leaves it unbound.
struct KeySequence {
  std::string_view sequence;
  int code;
};

// The sequences of Home, End and the other editing and function keys as
// xterm, tmux, screen, rxvt and the Linux console send them.
constexpr auto kExtraKeySequences = std::to_array<KeySequence>({
    {"\x1b[1~", KEY_HOME},  {"\x1b[7~", KEY_HOME},  {"\x1b[H", KEY_HOME},
    {"\x1bOH", KEY_HOME},   {"\x1b[4~", KEY_END},   {"\x1b[8~", KEY_END},
    {"\x1b[F", KEY_END},    {"\x1bOF", KEY_END},    {"\x1b[2~", KEY_IC},
    {"\x1b[3~", KEY_DC},    {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
    {"\x1b[A", KEY_UP},     {"\x1b[B", KEY_DOWN},   {"\x1b[C", KEY_RIGHT},
    {"\x1b[D", KEY_LEFT},   {"\x1bOA", KEY_UP},     {"\x1bOB", KEY_DOWN},
    {"\x1bOC", KEY_RIGHT},  {"\x1bOD", KEY_LEFT},   {"\x1bOP", KEY_F(1)},
    {"\x1bOQ", KEY_F(2)},   {"\x1bOR", KEY_F(3)},   {"\x1bOS", KEY_F(4)},
    {"\x1b[11~", KEY_F(1)}, {"\x1b[12~", KEY_F(2)}, {"\x1b[13~", KEY_F(3)},
    {"\x1b[14~", KEY_F(4)}, {"\x1b[15~", KEY_F(5)}, {"\x1b[17~", KEY_F(6)},
    {"\x1b[18~", KEY_F(7)}, {"\x1b[19~", KEY_F(8)}, {"\x1b[20~", KEY_F(9)},
    {"\x1b[21~", KEY_F(10)}, {"\x1b[23~", KEY_F(11)}, {"\x1b[24~", KEY_F(12)},
    {"\x1b[[A", KEY_F(1)},  {"\x1b[[B", KEY_F(2)},
});

// True when the locale's character set is UTF-8.
bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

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

constexpr int kNoticeWidth = 80;

// The console key of a curses function-key code; none for keys the console
// does not know (mouse events and the like).
std::optional<Key> key_for_code(int code) {
  for (const KeyCodeEntry& entry : kKeyCodes) {
    if (entry.code == code) return entry.key;
  }
  return std::nullopt;
}

// The terminal's line settings now.
termios line_settings() {
  termios settings{};
  tcgetattr(STDIN_FILENO, &settings);
  return settings;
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

}  // namespace

// ---- Terminal probing ----------------------------------------------------

std::string console_problem() {
  if (isatty(STDIN_FILENO) == 0) return "standard input is not a terminal";
  if (isatty(STDOUT_FILENO) == 0) return "standard output is not a terminal";
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    if (error == 1) return "the terminal is a hardcopy terminal";
    return "the terminal type is not known (set TERM)";
  }
  const bool can_place_cursor = has_capability("cup");
  const std::string name = termname() != nullptr ? termname() : "";
  del_curterm(cur_term);
  if (!can_place_cursor) return "the terminal (" + name + ") cannot place the cursor";
  return "";
}

// ---- The backend ---------------------------------------------------------

namespace {

// The curses session on the terminal: started on construction, ended on
// every way out of its owner, including a throw while setting up.
class CursesSession {
 public:
  CursesSession() : screen_(newterm(nullptr, stdout, stdin)) {
    if (screen_ == nullptr) throw FatalError{"cannot start the terminal", 0};
    // Until its first endwin, ncurses writes at every cursor move of an
    // update; leaving and entering once puts it in its running state, where
    // a whole update goes out in as few writes as its buffer allows.
    endwin();
    doupdate();
  }
  ~CursesSession() {
    clear_crash_restore();
    endwin();
    delscreen(screen_);
  }
  CursesSession(const CursesSession&) = delete;
  CursesSession& operator=(const CursesSession&) = delete;

 private:
  SCREEN* screen_;
};

// Takes over the terminal on construction (raw keys, hidden cursor, the
// alternate screen) and gives it back as it was on destruction.
class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend();

  void show(const Screen& screen) override;
  Key read_key(bool wait) override;
  void wait_for_input() override;
  void discard_typeahead() override;
  void bell() override;
  void pause() override;

 private:
  // The line settings before curses touched them, for the crash restore.
  termios original_settings = line_settings();
  CursesSession session;
  bool unicode = false;
  int erase_char = -1;

  // How each byte and each colour is drawn, worked out once.
  std::array<wchar_t, 256> wide_glyphs{};
  std::array<chtype, 256> narrow_glyphs{};
  std::array<attr_t, 32> attributes{};
  std::array<short, 32> pairs{};

  Screen wanted;          // the screen the console last asked for
  Screen shown;           // what the terminal shows now
  bool shown_valid = false;
  bool too_small = false;
  bool cursor_on = false;
  int cursor_row = -1;
  int cursor_column = -1;

  std::deque<Key> keys;
  // curses reported a new window size.
  bool resized = false;
  // A signal asked the program to stop, or the terminal went away.
  bool stopping = false;

  // Sets up colours, trying sixteen, then eight, then none.
  void choose_styles();
  // Fills the glyph tables for the locale.
  void choose_glyphs();
  // Binds the common Home, End and editing key sequences the description lacks.
  static void define_extra_keys();
  // Draws one cell of the console screen into the curses window.
  void draw_cell(int row, int column, const Cell& cell);
  // Brings the terminal up to date with the wanted screen.
  void paint(bool everything);
  // Follows the terminal's size; shows the notice while it is too small,
  // and repaints everything when asked or when it has grown large enough.
  void follow_size(bool repaint);
  // Shows the "too small" notice.
  void show_notice(int rows, int columns);
  // Moves every key curses holds into the queue.
  void drain_keys();
  // Blocks until standard input or a signal wakes us, up to timeout_ms.
  void wait_readable(int timeout_ms);
  // Fills the queue; blocks for a key when block is true. Sets stopping
  // when the program must stop.
  void pump(bool block);
  // Standard input went away: ends as a hang-up would.
  void hang_up();
};

}  // namespace

void TerminalBackend::choose_styles() {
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
      attributes[static_cast<std::size_t>(c)] = style_attributes(style);
      pairs[static_cast<std::size_t>(c)] = pair;
    }
    if (all_set) return;
  }
  // No usable colour pairs: attributes alone, on the terminal's own colours.
  look.depth = ColourDepth::kNone;
  for (int c = 0; c < 32; ++c) {
    attributes[static_cast<std::size_t>(c)] = style_attributes(cell_style(c, look));
    pairs[static_cast<std::size_t>(c)] = 0;
  }
}

void TerminalBackend::choose_glyphs() {
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const auto glyph = static_cast<wchar_t>(kCp437Glyphs[byte]);
    // A glyph the locale cannot show in one column would shift the row.
    wide_glyphs[byte] = wcwidth(glyph) == 1 ? glyph : L'?';
    const NarrowGlyph narrow = narrow_glyph(static_cast<std::uint8_t>(byte));
    narrow_glyphs[byte] = narrow.acs != 0
                              ? NCURSES_ACS(static_cast<unsigned char>(narrow.acs))
                              : static_cast<chtype>(static_cast<unsigned char>(narrow.ascii));
  }
}

void TerminalBackend::define_extra_keys() {
  for (const KeySequence& entry : kExtraKeySequences) {
    const std::string sequence(entry.sequence);
    if (key_defined(sequence.c_str()) == 0) define_key(sequence.c_str(), entry.code);
  }
}

void TerminalBackend::draw_cell(int row, int column, const Cell& cell) {
  const std::size_t colour = cell.colour % 32u;
  if (unicode) {
    const wchar_t text[2] = {wide_glyphs[cell.byte], L'\0'};
    cchar_t drawn;
    setcchar(&drawn, text, attributes[colour], pairs[colour], nullptr);
    mvwadd_wchnstr(stdscr, row - 1, column - 1, &drawn, 1);
  } else {
    const chtype drawn = narrow_glyphs[cell.byte] | attributes[colour] |
                         static_cast<chtype>(COLOR_PAIR(pairs[colour]));
    mvwaddchnstr(stdscr, row - 1, column - 1, &drawn, 1);
  }
}

void TerminalBackend::paint(bool everything) {
  bool changed = everything;
  if (everything) {
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = wanted.at(row, column);
      if (!everything && shown_valid && cell == shown.at(row, column)) continue;
      draw_cell(row, column, cell);
      changed = true;
    }
  }
  shown = wanted;
  shown_valid = true;

  const int row = std::clamp(wanted.cursor_row, 1, kRows) - 1;
  const int column = std::clamp(wanted.cursor_column, 1, kColumns) - 1;
  const bool want_cursor = wanted.cursor_visible;
  if (want_cursor) {
    changed = changed || !cursor_on || row != cursor_row || column != cursor_column;
    leaveok(stdscr, FALSE);
    wmove(stdscr, row, column);
  } else {
    leaveok(stdscr, TRUE);
    if (cursor_on) {
      curs_set(0);
      cursor_on = false;
    }
  }
  if (!changed) return;
  wrefresh(stdscr);
  if (want_cursor && !cursor_on) {
    curs_set(1);
    cursor_on = true;
  }
  cursor_row = row;
  cursor_column = column;
}

void TerminalBackend::show_notice(int rows, int columns) {
  werase(stdscr);
  const std::vector<std::wstring> lines =
      wrap_words(size_notice(columns, rows, unicode), std::min(columns, kNoticeWidth));
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < rows; ++i) {
    mvwaddnwstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), static_cast<int>(lines[i].size()));
  }
  leaveok(stdscr, TRUE);
  curs_set(0);
  cursor_on = false;
  clearok(curscr, TRUE);
  wrefresh(stdscr);
}

void TerminalBackend::follow_size(bool repaint) {
  winsize size{};
  int rows = LINES;
  int columns = COLS;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  if (rows != LINES || columns != COLS) resize_term(rows, columns);
  const bool was_small = too_small;
  too_small = rows < kRows || columns < kColumns;
  if (too_small) {
    show_notice(rows, columns);
    shown_valid = false;
  } else if (repaint || was_small) {
    paint(true);
  }
}

void TerminalBackend::drain_keys() {
  wint_t ch = 0;
  int kind = 0;
  while ((kind = wget_wch(stdscr, &ch)) != ERR) {
    if (kind == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        resized = true;
        continue;
      }
      const std::optional<Key> key = key_for_code(static_cast<int>(ch));
      if (key && !too_small) keys.push_back(*key);
      continue;
    }
    if (too_small) continue;
    TypedKey typed = key_for_char(static_cast<char32_t>(ch), erase_char);
    if (typed.bell) beep();
    if (!typed.key.empty()) keys.push_back(typed.key);
  }
}

void TerminalBackend::hang_up() {
  stopping = true;
  keys.clear();
}

void TerminalBackend::wait_readable(int timeout_ms) {
  const int wake_fd = stop_wake_fd();
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const nfds_t count = wake_fd >= 0 ? 2 : 1;
  if (poll(fds, count, timeout_ms) <= 0) return;  // timeout or EINTR
  if (count == 2 && (fds[1].revents & POLLIN) != 0) drain_stop_wake();
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    hang_up();
  } else if ((fds[0].revents & POLLIN) != 0) {
    // Readable with nothing to read: the terminal is gone.
    int waiting = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0) hang_up();
  }
}

void TerminalBackend::pump(bool block) {
  for (;;) {
    if (pending_stop() != 0) stopping = true;
    if (stopping) return;
    if (take_resize() || resized) {
      resized = false;
      follow_size(true);
    }
    drain_keys();
    if (resized) continue;
    if (!keys.empty() || !block) return;
    wait_readable(-1);
  }
}

TerminalBackend::TerminalBackend() {
  if (original_settings.c_cc[VERASE] != _POSIX_VDISABLE) {
    erase_char = original_settings.c_cc[VERASE];
  }
  set_crash_restore(crash_reset_bytes(), original_settings);
  unicode = locale_is_utf8();
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  typeahead(-1);  // never leave a refresh half done because a key is waiting
  set_escdelay(25);
  leaveok(stdscr, TRUE);
  curs_set(0);
  choose_styles();
  choose_glyphs();
  define_extra_keys();
  follow_size(false);
}

void TerminalBackend::show(const Screen& screen) {
  wanted = screen;
  if (too_small) return;
  paint(false);
}

Key TerminalBackend::read_key(bool wait) {
  pump(wait);
  if (stopping) return Key::stop();
  if (keys.empty()) return Key();
  const Key key = keys.front();
  keys.pop_front();
  return key;
}

void TerminalBackend::wait_for_input() { pump(true); }

void TerminalBackend::discard_typeahead() {
  flushinp();
  wint_t ch = 0;
  while (wget_wch(stdscr, &ch) != ERR) {
  }
  keys.clear();
}

void TerminalBackend::bell() { beep(); }

void TerminalBackend::pause() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(500);
  for (;;) {
    if (pending_stop() != 0 || stopping) return;
    if (take_resize()) follow_size(true);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return;
    pollfd wake = {stop_wake_fd(), POLLIN, 0};
    if (poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(left)) > 0) drain_stop_wake();
  }
}

std::unique_ptr<ConsoleBackend> open_system_console() {
  return std::make_unique<TerminalBackend>();
}

}  // namespace tibrask
