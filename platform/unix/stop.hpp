// What the Unix terminal backend needs from the signal handling beyond
// platform/stop.hpp: the wake-up pipe, window-size changes, job control and
// the reset bytes written when the program crashes.
#pragma once

#include <termios.h>

#include <string_view>

namespace tibrask {

// The read end of the pipe a signal writes to, so a poll() wakes; -1 if none.
int stop_wake_fd();
// Empties the wake-up pipe.
void drain_stop_wake();
// True once after each change of the window size.
bool take_resize();

// Catches SIGTSTP (unless it was ignored from the start) and SIGCONT, which
// are then recorded and wake the key wait, and SIGPIPE as a stop request,
// for as long as the terminal is ours. Installed before curses starts, so
// that it keeps its own away.
void install_terminal_handlers();
// Puts back what SIGTSTP, SIGCONT and SIGPIPE did before.
void remove_terminal_handlers();
// True once after each SIGTSTP.
bool take_suspend_request();
// True once after each SIGCONT.
bool take_continued();
// Stops the process as SIGTSTP's default action does, and returns once it
// is continued, or at once where the system does not stop it (a process
// group with no shell to continue it).
void stop_as_job();
// True when a request to end is waiting. Checked on continuing: one that
// came while stopped (a shell's kill sends SIGTERM, then SIGCONT, to a
// stopped job) ends the program without its taking the terminal again.
bool ending_on_continue();
// True while the terminal's foreground process group is ours (or standard
// input is no terminal to ask): from the background, writing to the terminal
// or changing its settings would stop the process again.
bool terminal_in_foreground();

// Bytes that give the terminal back (leave the alternate screen, show the
// cursor, reset colours) and the line settings to restore, used by the
// crash handlers; the bytes are copied, up to a fixed size.
void set_crash_restore(std::string_view reset_bytes, const termios& settings);
// No crash restore: the terminal is ours no longer.
void clear_crash_restore();

}  // namespace tibrask
