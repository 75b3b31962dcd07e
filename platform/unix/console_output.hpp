// The output half of the Unix terminal backend, through ncursesw: the curses
// session, and the screen drawn as code page 437 glyphs in the terminal's
// styles, or the notice while the terminal is too small.
#pragma once

#include <termios.h>

#include <array>

#include "platform/size_notice.hpp"
#include "platform/text_console.hpp"

#define NCURSES_NOMACROS
#include <curses.h>

namespace tibrask {

// The curses session on the terminal, in the program's modes (raw keys, no
// echo, hidden cursor): started on construction, ended on every way out of
// its owner, including a throw while setting up. original is the terminal's
// line settings before curses touched them, for the crash restore. Job
// control is caught for as long as the session lasts.
class CursesSession {
 public:
  explicit CursesSession(const termios& original);
  ~CursesSession();
  CursesSession(const CursesSession&) = delete;
  CursesSession& operator=(const CursesSession&) = delete;

  // Gives the terminal back as it was (line settings, cursor, the normal
  // screen) while the program is suspended as a job.
  void suspend();
  // Takes the terminal again in the program's modes, after a suspend of any
  // kind; the next frame brings back the alternate screen and must redraw
  // everything.
  void resume();

 private:
  termios original_;
  SCREEN* screen_ = nullptr;
};

// The terminal's size, in cells.
struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// Draws on the terminal of a running curses session.
class TerminalScreen {
 public:
  // Chooses the styles and glyphs the terminal and locale can show.
  explicit TerminalScreen(bool unicode);

  // Brings the terminal up to date with wanted. shown is what it shows now
  // (only the cells that differ are drawn), or null when that is not known;
  // everything clears the terminal and draws every cell.
  void paint(const Screen& wanted, const Screen* shown, bool everything);
  // Shows the notice of a window too small, in place of the screen.
  void show_notice(const SizeNotice& notice);
  // The terminal's size now; curses follows it.
  TerminalSize follow_size();
  // Rings the terminal's bell.
  void bell();

 private:
  // Sets up colours, trying sixteen, then eight, then none.
  void choose_styles();
  // Fills the glyph tables for the locale.
  void choose_glyphs();
  // Draws one cell of the console screen into the curses window.
  void draw_cell(int row, int column, const Cell& cell);

  bool unicode_;
  // How each byte and each colour is drawn, worked out once: a byte is a
  // character of the locale, or (where that is 0) the terminal's line
  // drawing.
  std::array<wchar_t, 256> wide_glyphs_{};
  std::array<chtype, 256> narrow_glyphs_{};
  std::array<attr_t, 32> attributes_{};
  std::array<short, 32> pairs_{};

  bool cursor_on_ = false;
  int cursor_row_ = -1;
  int cursor_column_ = -1;
};

}  // namespace tibrask
