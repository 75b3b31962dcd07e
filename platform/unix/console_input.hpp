// The input half of the Unix terminal backend: standard input's bytes read
// without blocking and decoded into keys, the wait for more, and the
// hang-up when the terminal goes away. Curses reads no input.
#pragma once

#include <termios.h>

#include <chrono>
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

 private:
  // How long a wait may block: until the decoder's pending sequence is due,
  // or for ever (-1).
  int wait_timeout_ms() const;

  KeyDecoder decoder_;
};

// Blocks for time at most; a signal ends it early.
void sleep_unless_signalled(std::chrono::milliseconds time);

}  // namespace tibrask
