// Job control and the crash restore of the Unix terminal backend: the
// suspend (SIGTSTP) and continue (SIGCONT) signals while the terminal is
// ours, the suspend itself, whether the terminal is ours to touch, and the
// bytes written to give the terminal back when the program crashes.
#pragma once

#include <termios.h>

#include <string_view>

namespace tibrask {

// Catches SIGTSTP (unless it was ignored from the start) and SIGCONT, which
// are then recorded and wake the key wait, and SIGPIPE as a stop request,
// for as long as the terminal is ours. Installed before curses starts, so
// that it keeps its own away.
void install_terminal_handlers();
// Puts back what SIGTSTP, SIGCONT and SIGPIPE did before.
void remove_terminal_handlers();
// True once after each SIGTSTP: a request to suspend the program as a job.
bool take_suspend_request();
// True once after each SIGCONT.
bool take_continued();
// Suspends the process as SIGTSTP's default action does, and returns once
// it is continued, or at once where the system does not suspend it (a
// process group with no shell to continue it).
void suspend_as_job();
// True while the terminal's foreground process group is ours (or standard
// input is no terminal to ask): from the background, writing to the terminal
// or changing its settings would suspend the process again.
bool terminal_in_foreground();

// Bytes that give the terminal back (leave the alternate screen, show the
// cursor, reset colours) and the line settings to restore, used by the
// crash handlers, which the first call installs; the bytes are copied, up
// to a fixed size.
void set_crash_restore(std::string_view reset_bytes, const termios& settings);
// No crash restore: the terminal is ours no longer.
void clear_crash_restore();

}  // namespace tibrask
