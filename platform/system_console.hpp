// The real console of the system the program runs on: the Unix terminal
// through ncursesw, or the Windows console through the Win32 console API.
#pragma once

#include <memory>
#include <string>

#include "platform/console.hpp"

namespace tibrask {

// Why the program cannot show its console here (no terminal, or one that
// cannot place the cursor); "" when it can.
std::string console_problem();

// Takes over the console (raw keys, hidden cursor, a screen of its own) and
// gives it back exactly as it was when destroyed. Throws FatalError when the
// console cannot be set up.
std::unique_ptr<ConsoleBackend> open_system_console();

}  // namespace tibrask
