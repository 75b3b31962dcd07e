// The console shown on the user's terminal through ncursesw: cells drawn as
// their code page 437 glyphs, keys turned into console key strings, and the
// terminal handed back as it was on every end.
#include "platform/terminal.hpp"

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
#include <stdexcept>
#include <strings.h>

#include "platform/cp437.hpp"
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

// ---- Pure tables ---------------------------------------------------------

struct KeyCodeEntry {
  int code;
  char first;  // 0: an extended key, second is its scan code
  unsigned char second;
};

// Curses key codes and the console key they stand for. Find and Select are
// what xterm's description calls the keys that tmux and screen send for Home
// and End; the keypad corners and the shifted keys act as the plain ones.
constexpr auto kKeyCodes = std::to_array<KeyCodeEntry>({
    {KEY_UP, 0, scan::kUp},
    {KEY_DOWN, 0, scan::kDown},
    {KEY_LEFT, 0, scan::kLeft},
    {KEY_RIGHT, 0, scan::kRight},
    {KEY_HOME, 0, scan::kHome},
    {KEY_END, 0, scan::kEnd},
    {KEY_PPAGE, 0, scan::kPageUp},
    {KEY_NPAGE, 0, scan::kPageDown},
    {KEY_IC, 0, scan::kInsert},
    {KEY_DC, 0, scan::kDelete},
    {KEY_FIND, 0, scan::kHome},
    {KEY_SELECT, 0, scan::kEnd},
    {KEY_A1, 0, scan::kHome},
    {KEY_A3, 0, scan::kPageUp},
    {KEY_C1, 0, scan::kEnd},
    {KEY_C3, 0, scan::kPageDown},
    {KEY_SR, 0, scan::kUp},
    {KEY_SF, 0, scan::kDown},
    {KEY_SLEFT, 0, scan::kLeft},
    {KEY_SRIGHT, 0, scan::kRight},
    {KEY_SHOME, 0, scan::kHome},
    {KEY_SEND, 0, scan::kEnd},
    {KEY_SIC, 0, scan::kInsert},
    {KEY_SDC, 0, scan::kDelete},
    {KEY_F(1), 0, scan::kF1},
    {KEY_F(2), 0, scan::kF1 + 1},
    {KEY_F(3), 0, scan::kF1 + 2},
    {KEY_F(4), 0, scan::kF1 + 3},
    {KEY_F(5), 0, scan::kF1 + 4},
    {KEY_F(6), 0, scan::kF1 + 5},
    {KEY_F(7), 0, scan::kF1 + 6},
    {KEY_F(8), 0, scan::kF1 + 7},
    {KEY_F(9), 0, scan::kF1 + 8},
    {KEY_F(10), 0, scan::kF1 + 9},
    {KEY_F(11), 0, scan::kF11},
    {KEY_F(12), 0, scan::kF12},
    {KEY_ENTER, '\r', 0},
    {KEY_BACKSPACE, '\b', 0},
});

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

struct AcsEntry {
  std::uint8_t byte;
  char acs;
};

// Bytes with a line-drawing stand-in. Double and mixed lines use the single
// line of the same shape; the shades and the full block use the terminal's
// board, checker board and block.
constexpr auto kAcsGlyphs = std::to_array<AcsEntry>({
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // upper left
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},  // upper right
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},  // lower left
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},  // lower right
    {0xC4, 'q'}, {0xCD, 'q'},                            // horizontal
    {0xB3, 'x'}, {0xBA, 'x'},                            // vertical
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},  // tee right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},  // tee left
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},  // tee down
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},  // tee up
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},  // cross
    {0xDB, '0'}, {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'},  // block, shades
    {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'},  // ° ± ≤ ≥
    {0xE3, '{'}, {0x9C, '}'}, {0x04, '`'}, {0x07, '~'},  // π £ ♦ •
    {0xF9, '~'}, {0xFA, '~'}, {0x1A, '+'}, {0x1B, ','},  // ∙ · → ←
    {0x18, '-'}, {0x19, '.'}, {0x10, '+'}, {0x11, ','},  // ↑ ↓ ► ◄
    {0x1E, '-'}, {0x1F, '.'}, {0x12, 'x'}, {0x1D, 'q'},  // ▲ ▼ ↕ ↔
});

// True when ch is printable ASCII.
constexpr bool printable_ascii(char32_t ch) { return ch >= 0x20 && ch <= 0x7E; }

// ---- Signals -------------------------------------------------------------

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
int g_wake_read = -1;
int g_wake_write = -1;

constexpr std::array<int, 5> kHandledSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};

// Records the signal and wakes the key wait; async-signal-safe only.
void on_signal(int sig) {
  const int saved_errno = errno;
  if (sig == SIGWINCH) {
    g_resized = 1;
  } else if (g_signal == 0) {
    g_signal = sig;
  }
  if (g_wake_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_wake_write, &byte, 1);
  }
  errno = saved_errno;
}

// Empties the wake pipe.
void drain_wake_pipe() {
  char buffer[64];
  while (g_wake_read >= 0 && read(g_wake_read, buffer, sizeof buffer) > 0) {
  }
}

// Ends the key wait when a signal is waiting to be acted on.
void throw_if_signalled() {
  if (g_signal != 0) throw ProgramEnd{0, static_cast<int>(g_signal)};
}

// Standard input went away: ends as a hang-up would.
[[noreturn]] void hang_up() {
  if (g_signal == 0) g_signal = SIGHUP;
  throw ProgramEnd{0, static_cast<int>(g_signal)};
}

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
constexpr unsigned char kCtrlAtScanCode = 3;

}  // namespace

// ---- Pure decisions ------------------------------------------------------

CellStyle cell_style(int colour, const TerminalLook& look) {
  CellStyle style;
  style.blink = colour >= 16;
  const int base = colour % 16;
  const int curses_base = kCursesColourOfConsole[static_cast<std::size_t>(base % 8)];
  const bool bright = base >= 8;
  switch (look.depth) {
    case ColourDepth::kSixteen:
      style.colour = curses_base + (bright ? 8 : 0);
      break;
    case ColourDepth::kEight:
      style.colour = curses_base;
      if (base == 8) {
        // Dark grey: dimmed white, or cyan where the terminal cannot dim;
        // black would vanish on the black background.
        if (look.has_dim) {
          style.colour = kCursesColourOfConsole[7];
          style.dim = true;
        } else {
          style.colour = kCursesColourOfConsole[3];
        }
      } else if (bright) {
        style.bold = true;
      }
      break;
    case ColourDepth::kNone:
      if (base == 8) {
        style.dim = look.has_dim;
      } else if (bright) {
        // The highlight must stand out even without bold.
        style.bold = look.has_bold;
        style.reverse = !look.has_bold;
      }
      break;
  }
  return style;
}

std::optional<std::string> key_for_code(int code) {
  for (const KeyCodeEntry& entry : kKeyCodes) {
    if (entry.code != code) continue;
    if (entry.first != 0) return std::string(1, entry.first);
    return extended_key(entry.second);
  }
  return std::nullopt;
}

TypedKey key_for_char(char32_t ch, int erase_char) {
  if (ch == U'\r' || ch == U'\n') return {"\r", false};
  if (ch == 0x7F || ch == U'\b' || (erase_char >= 0 && ch == static_cast<char32_t>(erase_char))) {
    return {"\b", false};
  }
  // Ctrl+@ is an extended key on the PC keyboard (scan code 3), so that a
  // lone 0 never starts a key string without its scan code.
  if (ch == 0) return {extended_key(kCtrlAtScanCode), false};
  if (ch < 0x80) return {std::string(1, static_cast<char>(ch)), false};
  if (const std::optional<std::uint8_t> byte = cp437_byte(ch)) {
    return {std::string(1, static_cast<char>(*byte)), false};
  }
  return {"", true};
}

std::span<const KeySequence> extra_key_sequences() { return kExtraKeySequences; }

NarrowGlyph narrow_glyph(std::uint8_t byte) {
  if (byte == 0x00 || byte == 0xFF) return {' ', 0};
  if (printable_ascii(byte)) return {static_cast<char>(byte), 0};
  for (const AcsEntry& entry : kAcsGlyphs) {
    if (entry.byte == byte) return {'?', entry.acs};
  }
  return {'?', 0};
}

std::wstring size_notice(int columns, int rows, bool unicode) {
  const std::wstring times = unicode ? L" \u00D7 " : L" x ";
  return L"Tibrask: enlarge the terminal to " + std::to_wstring(kColumns) + times +
         std::to_wstring(kRows) + L" (it is " + std::to_wstring(columns) + times +
         std::to_wstring(rows) + L")";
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
    start = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() <= limit) {
      line += L' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    while (word.size() > limit) {
      lines.emplace_back(word.substr(0, limit));
      word.remove_prefix(limit);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// ---- Terminal probing and signals ----------------------------------------

std::string terminal_problem() {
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

void install_signal_handlers() {
  if (g_wake_read < 0) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      g_wake_read = fds[0];
      g_wake_write = fds[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : kHandledSignals) {
    // A signal ignored from the start (nohup, a background job) stays ignored.
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

int pending_signal() { return g_signal; }

// ---- The backend ---------------------------------------------------------

struct TerminalBackend::State {
  SCREEN* session = nullptr;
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

  std::deque<std::string> keys;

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
  // Fills the queue; blocks for a key when block is true.
  void pump(bool block);
};

void TerminalBackend::State::choose_styles() {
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

void TerminalBackend::State::choose_glyphs() {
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

void TerminalBackend::State::define_extra_keys() {
  for (const KeySequence& entry : kExtraKeySequences) {
    const std::string sequence(entry.sequence);
    if (key_defined(sequence.c_str()) == 0) define_key(sequence.c_str(), entry.code);
  }
}

void TerminalBackend::State::draw_cell(int row, int column, const Cell& cell) {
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

void TerminalBackend::State::paint(bool everything) {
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

void TerminalBackend::State::show_notice(int rows, int columns) {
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

void TerminalBackend::State::follow_size(bool repaint) {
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

void TerminalBackend::State::drain_keys() {
  wint_t ch = 0;
  int kind = 0;
  while ((kind = wget_wch(stdscr, &ch)) != ERR) {
    if (kind == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        g_resized = 1;
        continue;
      }
      std::optional<std::string> key = key_for_code(static_cast<int>(ch));
      if (key && !too_small) keys.push_back(std::move(*key));
      continue;
    }
    if (too_small) continue;
    TypedKey typed = key_for_char(static_cast<char32_t>(ch), erase_char);
    if (typed.bell) beep();
    if (!typed.key.empty()) keys.push_back(std::move(typed.key));
  }
}

void TerminalBackend::State::wait_readable(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_read, POLLIN, 0}};
  const nfds_t count = g_wake_read >= 0 ? 2 : 1;
  if (poll(fds, count, timeout_ms) <= 0) return;  // timeout or EINTR
  if (count == 2 && (fds[1].revents & POLLIN) != 0) drain_wake_pipe();
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hang_up();
  if ((fds[0].revents & POLLIN) != 0) {
    // Readable with nothing to read: the terminal is gone.
    int waiting = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0) hang_up();
  }
}

void TerminalBackend::State::pump(bool block) {
  for (;;) {
    throw_if_signalled();
    if (g_resized != 0) {
      g_resized = 0;
      follow_size(true);
    }
    drain_keys();
    if (g_resized != 0) continue;
    if (!keys.empty() || !block) return;
    wait_readable(-1);
  }
}

TerminalBackend::TerminalBackend() : state_(new State) {
  install_signal_handlers();
  termios settings{};
  if (tcgetattr(STDIN_FILENO, &settings) == 0 && settings.c_cc[VERASE] != _POSIX_VDISABLE) {
    state_->erase_char = settings.c_cc[VERASE];
  }
  state_->unicode = locale_is_utf8();
  state_->session = newterm(nullptr, stdout, stdin);
  if (state_->session == nullptr) {
    delete state_;
    state_ = nullptr;
    throw std::runtime_error("cannot start the terminal");
  }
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
  state_->choose_styles();
  state_->choose_glyphs();
  State::define_extra_keys();
  state_->follow_size(false);
}

TerminalBackend::~TerminalBackend() {
  if (state_ == nullptr) return;
  endwin();
  delscreen(state_->session);
  delete state_;
  state_ = nullptr;
}

void TerminalBackend::show(const Screen& screen) {
  state_->wanted = screen;
  if (state_->too_small) return;
  state_->paint(false);
}

std::string TerminalBackend::read_key(bool wait) {
  state_->pump(wait);
  if (state_->keys.empty()) return "";
  std::string key = std::move(state_->keys.front());
  state_->keys.pop_front();
  return key;
}

void TerminalBackend::wait_for_input() { state_->pump(true); }

void TerminalBackend::discard_typeahead() {
  flushinp();
  wint_t ch = 0;
  while (wget_wch(stdscr, &ch) != ERR) {
  }
  state_->keys.clear();
}

void TerminalBackend::bell() { beep(); }

void TerminalBackend::pause() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(500);
  for (;;) {
    if (g_signal != 0) return;
    if (g_resized != 0) {
      g_resized = 0;
      state_->follow_size(true);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return;
    pollfd wake = {g_wake_read, POLLIN, 0};
    if (poll(&wake, g_wake_read >= 0 ? 1 : 0, static_cast<int>(left)) > 0) drain_wake_pipe();
  }
}

}  // namespace tibrask
