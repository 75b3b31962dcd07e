// What both real console backends keep the same way: the screen the console
// asked for and the one on show, whether the window is too small for it, the
// queue of typed keys, the loop that waits for keys and the pause before a
// report. Each system's backend derives from it and supplies the steps that
// touch its own terminal or console; nothing here touches a system.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/text_console.hpp"
#include "platform/key.hpp"

namespace tibrask {

// True when a window of that many columns and rows cannot show the screen.
bool window_too_small(int columns, int rows);

// The lines of the notice shown while a window of columns x rows is too
// small, each paragraph wrapped to the window's width (80 at most).
std::vector<std::wstring> notice_lines(int columns, int rows, bool unicode);

class BackendCore : public ConsoleBackend {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the pause before a report lasts.
  static constexpr std::chrono::milliseconds kPause{500};

  void show(const Screen& screen) final;
  Key read_key(bool wait) final;
  void wait_for_input() final;
  void discard_typeahead() final;
  void pause() final;

 protected:
  // The screen the console last asked for.
  const Screen& wanted() const { return wanted_; }
  // What the window shows now; null while it shows something else (nothing
  // drawn yet, or the notice).
  const Screen* shown() const { return shown_valid_ ? &shown_ : nullptr; }
  // Follows a window of columns x rows: the notice while it is too small;
  // the whole screen again when repaint is true or it has grown large enough.
  void follow_window(int columns, int rows, bool repaint);
  // Queues count times a key the user typed. Keys typed while the notice
  // shows are dropped, as the screen they act on cannot be seen, and so are
  // keys once the program is stopping; but Esc on the notice ends the
  // program, whatever screen is behind it, as Esc in the menu does: the key
  // reads report a stop from then on, so nothing is written.
  void take_key(Key key, int count = 1);
  // Rings for a typed character that has no key, under the same rule.
  void take_bell();
  // The terminal or console went away: the program stops, its keys dropped.
  void lose_terminal();
  // True once the terminal or console went away.
  bool lost() const { return lost_; }
  // True once the program must stop: asked to from outside, lost, or left
  // by Esc on the notice.
  bool stopping() const { return lost_ || left_ || stop_requested(); }

 private:
  // Draws the wanted screen over what shown() gives; everything redraws all
  // of it.
  virtual void paint(bool everything) = 0;
  // Paints, then records that the window shows the wanted screen.
  void draw_wanted(bool everything);
  // Shows the notice of a window of columns x rows that is too small.
  virtual void show_notice(int columns, int rows) = 0;
  // Acts on what arrives beside the typed input: a change of the window's
  // size, a Ctrl+C sent as a control event.
  virtual void take_notices() = 0;
  // Takes the input that is waiting into the queue, without blocking.
  virtual void read_input() = 0;
  // Blocks until input or a stop request arrives, or the input needs
  // another look (a pending Esc falls due).
  virtual void wait_for_wake() = 0;
  // Blocks for time at most; a stop request may end it early.
  virtual void sleep_for(std::chrono::milliseconds time) = 0;
  // Drops what the system still holds of the typed keys.
  virtual void flush_input() = 0;
  // True when a signal or console control event asked the program to stop.
  virtual bool stop_requested() const;
  // The time now; tests run their own clock.
  virtual Clock::time_point now() const;

  // Fills the key queue; blocks until a key or a stop when block is true.
  void pump(bool block);

  Screen wanted_;
  Screen shown_;
  bool shown_valid_ = false;
  bool too_small_ = false;
  bool lost_ = false;
  bool left_ = false;
  std::deque<Key> keys_;
};

}  // namespace tibrask
