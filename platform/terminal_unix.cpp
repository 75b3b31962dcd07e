// The console shown on the user's terminal through ncursesw: cells drawn as
// their code page 437 glyphs, keys read from standard input and decoded by
// the key decoder, and the terminal handed back as it was on every end.
#include "platform/system_console.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <optional>
#include <strings.h>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/fatal_error.hpp"
#include "platform/key_decoder.hpp"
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

  // Standard input's bytes become keys here; curses reads no input.
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  std::deque<Key> keys;
  // A signal asked the program to stop, or the terminal went away.
  bool stopping = false;

  // Sets up colours, trying sixteen, then eight, then none.
  void choose_styles();
  // Fills the glyph tables for the locale.
  void choose_glyphs();
  // Draws one cell of the console screen into the curses window.
  void draw_cell(int row, int column, const Cell& cell);
  // Brings the terminal up to date with the wanted screen.
  void paint(bool everything);
  // Follows the terminal's size; shows the notice while it is too small,
  // and repaints everything when asked or when it has grown large enough.
  void follow_size(bool repaint);
  // Shows the "too small" notice.
  void show_notice(int rows, int columns);
  // Reads the bytes waiting on standard input, without blocking, and queues
  // the keys they make.
  void read_input();
  // Queues the decoder's keys and rings its bells.
  void take_events();
  // How long a wait may block: until the decoder's pending sequence is due,
  // or for ever (-1).
  int wait_timeout_ms() const;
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

void TerminalBackend::read_input() {
  using Clock = KeyDecoder::Clock;
  // Reading only what is waiting keeps the read from blocking without
  // setting O_NONBLOCK, which the shell shares through the same open file.
  int waiting = 0;
  while (!stopping && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) {
    std::array<std::uint8_t, 256> buffer;
    const auto to_read = std::min(static_cast<std::size_t>(waiting), buffer.size());
    const ssize_t got = read(STDIN_FILENO, buffer.data(), to_read);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return hang_up();
    decoder.feed({buffer.data(), static_cast<std::size_t>(got)}, Clock::now(), events);
  }
  decoder.settle(Clock::now(), events);
  take_events();
}

void TerminalBackend::take_events() {
  for (const KeyEvent& event : events) {
    // Keys typed while the notice shows are dropped: the screen they act on
    // cannot be seen.
    if (too_small || stopping) continue;
    if (event.bell) {
      beep();
    } else {
      keys.push_back(event.key);
    }
  }
  events.clear();
}

int TerminalBackend::wait_timeout_ms() const {
  const std::optional<KeyDecoder::Clock::time_point> due = decoder.deadline();
  if (!due) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - KeyDecoder::Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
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
    if (take_resize()) follow_size(true);
    read_input();
    if (stopping || !keys.empty() || !block) return;
    wait_readable(wait_timeout_ms());
  }
}

TerminalBackend::TerminalBackend() {
  KeyDecoderSettings key_settings;
  if (original_settings.c_cc[VERASE] != _POSIX_VDISABLE) {
    key_settings.erase_byte = original_settings.c_cc[VERASE];
  }
  set_crash_restore(crash_reset_bytes(), original_settings);
  unicode = locale_is_utf8();
  key_settings.utf8 = unicode;
  decoder = KeyDecoder(key_settings);
  // No keypad mode: the terminal keeps sending its keys in its normal forms,
  // which the decoder reads along with the application forms.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);  // never leave a refresh half done because a key is waiting
  leaveok(stdscr, TRUE);
  curs_set(0);
  choose_styles();
  choose_glyphs();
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
  tcflush(STDIN_FILENO, TCIFLUSH);
  decoder.reset();
  events.clear();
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
