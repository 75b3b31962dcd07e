// What the Unix terminal backend needs from the signal handling beyond
// platform/stop.hpp: the wake-up pipe, window-size changes and the reset
// bytes written when the program crashes.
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
// Bytes that give the terminal back (leave the alternate screen, show the
// cursor, reset colours) and the line settings to restore, used by the
// crash handlers; the bytes are copied, up to a fixed size.
void set_crash_restore(std::string_view reset_bytes, const termios& settings);
// No crash restore: the terminal is ours no longer.
void clear_crash_restore();

}  // namespace tibrask
