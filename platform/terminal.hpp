// The console shown on the user's terminal, through ncursesw.
#pragma once

#include <string>

#include "platform/console.hpp"

namespace tibrask {

// Why the program cannot run on its standard input and output (not a
// terminal, or one that cannot place the cursor); "" when it can.
std::string terminal_problem();

// Installs the handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGWINCH.
// They only record the signal and wake the key wait; the program acts on it
// at its next key read or at its end.
void install_signal_handlers();
// The signal received and not yet acted on, or 0.
int pending_signal();

// Takes over the terminal on construction (raw keys, hidden cursor, the
// alternate screen) and gives it back as it was on destruction.
class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void show(const Screen& screen) override;
  std::string read_key(bool wait) override;
  void wait_for_input() override;
  void discard_typeahead() override;
  void bell() override;
  void pause() override;

 private:
  struct State;
  State* state_;
};

}  // namespace tibrask
