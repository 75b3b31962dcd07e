// The system part of a console, as the backend core sees it: a Unix
// terminal or the Windows console, or a script in tests. It reports what
// happened as plain values and draws what it is given; what those reports
// mean (the notice, the key queue, the pause, Esc on the notice) is the
// core's to decide.
#pragma once

#include <chrono>
#include <vector>

#include "platform/console_backend.hpp"
#include "platform/key.hpp"
#include "platform/size_notice.hpp"

namespace tibrask {

// One thing that happened on the console.
struct ConsoleEvent {
  enum class Kind : std::uint8_t {
    kKey,        // a key typed, count times
    kBell,       // a character typed that has no key
    kBreak,      // Ctrl+C pressed count times, sent as a control event
    kWindow,     // the window is now columns x rows; redraw: what it
                 // showed is lost
    kContinued,  // the program went on after being suspended as a job:
                 // the keys typed before it are void
    kGone,       // the terminal or console went away
  };

  Kind kind = Kind::kKey;
  Key key;
  int count = 1;
  int columns = 0;
  int rows = 0;
  bool redraw = false;

  static ConsoleEvent typed(Key key, int count = 1) {
    return {Kind::kKey, key, count, 0, 0, false};
  }
  static ConsoleEvent bell() { return {Kind::kBell, Key(), 1, 0, 0, false}; }
  static ConsoleEvent control_break(int count) { return {Kind::kBreak, Key(), count, 0, 0, false}; }
  static ConsoleEvent window(int columns, int rows, bool redraw) {
    return {Kind::kWindow, Key(), 1, columns, rows, redraw};
  }
  static ConsoleEvent continued() { return {Kind::kContinued, Key(), 1, 0, 0, false}; }
  static ConsoleEvent gone() { return {Kind::kGone, Key(), 1, 0, 0, false}; }

  friend bool operator==(const ConsoleEvent&, const ConsoleEvent&) = default;
};

using ConsoleEvents = std::vector<ConsoleEvent>;

// A window's size, in cells.
struct WindowSize {
  int columns = kColumns;
  int rows = kRows;
};

class ConsoleSystem {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~ConsoleSystem() = default;

  // How the notice names what the user enlarges here.
  virtual NoticeWording wording() const = 0;
  // The window's size when the console was taken over.
  virtual WindowSize first_window() const = 0;

  // What arrived beside the typed input: a change of the window's size, a
  // continue after a suspend as a job, Ctrl+C sent as a control event.
  virtual ConsoleEvents take_notices() = 0;
  // The input that is waiting, in the order it came, without blocking.
  virtual ConsoleEvents read_input() = 0;
  // Blocks until input or a stop request arrives, or the input needs
  // another look (a pending Esc falls due).
  virtual ConsoleEvents wait() = 0;
  // Blocks for time at most; a stop request may end it early.
  virtual void sleep_for(std::chrono::milliseconds time) = 0;
  // Drops what the system still holds of the typed keys.
  virtual void flush_input() = 0;
  // While on, the interrupt keys are no keys but the system's interrupt, as
  // for a program that reads no keys: Ctrl+C (and Ctrl+\ on Unix) make a
  // stop request (SIGINT and SIGQUIT on Unix; on Windows Ctrl+C's control
  // event, or the key waiting in the input when stop_requested looks).
  virtual void set_interrupt_keys(bool on) = 0;
  // True once a stop request came: a signal or console control event asked
  // the program to end.
  virtual bool stop_requested() const = 0;
  // The time now.
  virtual Clock::time_point now() const = 0;

  // Brings the window up to date with wanted. shown is what it shows now
  // (only the cells that differ need drawing), or null when that is not
  // known; everything redraws every cell.
  virtual void draw(const Screen& wanted, const Screen* shown, bool everything) = 0;
  // Shows the notice in place of the screen.
  virtual void draw_notice(const SizeNotice& notice) = 0;
  virtual void bell() = 0;
};

}  // namespace tibrask
