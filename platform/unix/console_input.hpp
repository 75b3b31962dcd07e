// The input half of the Unix terminal backend: standard input's bytes read
// without blocking and decoded into keys, the wait for more, and the
// hang-up when the terminal goes away. Curses reads no input.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <vector>

#include "platform/key_decoder.hpp"

namespace tibrask {

class TerminalInput {
 public:
  // Decodes with the terminal's erase byte from original (its line settings
  // before curses touched them), and UTF-8 when the locale's is.
  TerminalInput(const termios& original, bool utf8);

  // Reads the bytes waiting on standard input, without blocking, and adds
  // the keys and bells they make to events. False when the terminal is gone.
  bool read(std::vector<KeyEvent>& events);
  // Blocks until standard input or a signal wakes us, or until the decoder's
  // pending sequence is due. False when the terminal is gone.
  bool wait();
  // Drops the bytes typed and not yet read, and the decoder's pending ones.
  void discard();
  // While on, the terminal turns its interrupt and quit keys into SIGINT and
  // SIGQUIT, as for a program that reads no keys; off puts the settings
  // back. Nothing changes while the terminal is another job's.
  void set_interrupt_keys(bool on);

 private:
  using Clock = KeyDecoder::Clock;

  // How long a wait may block: until the decoder's pending sequence is due,
  // or for ever (-1).
  int wait_timeout_ms() const;
  // The decoder's clock at now: the time since the start, less the time
  // bytes waited unread. The decoder counts silence by its clock, so only
  // a time with nothing waiting counts, and a busy program finds no
  // silence between the bytes of a sequence it reads late.
  Clock::time_point decoder_time(Clock::time_point now) const;

  KeyDecoder decoder_;
  termios original_;
  // When standard input was last seen with nothing waiting, and the time
  // bytes have waited unread in all.
  Clock::time_point seen_empty_;
  Clock::duration unread_time_{};
  // The settings before the interrupt keys went on, while they are on.
  std::optional<termios> before_interrupt_keys_;
};

// The line settings now with the interrupt and quit keys of original (the
// terminal's settings before curses touched them: Ctrl+C and Ctrl+\ unless
// the user chose others) sending their signals, and the typed input dropped
// when they do. The suspend keys stay keys: in raw mode Ctrl+Z suspends nothing,
// during the search as elsewhere.
termios with_interrupt_keys(const termios& now, const termios& original);

// Blocks for time at most; a signal ends it early.
void sleep_unless_signalled(std::chrono::milliseconds time);

}  // namespace tibrask
