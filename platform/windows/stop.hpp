// What the Windows console backend needs from the control-event handling
// beyond platform/stop.hpp: the event that wakes its key wait, the Ctrl+C
// presses that arrived as control events, a way to record that the console
// itself is gone, and the crash restore.
#pragma once

#include <windows.h>

#include <functional>

namespace tibrask {

// The event set whenever a control event arrives; null before
// install_stop_handlers.
HANDLE stop_wake_event();
// How many Ctrl+C presses arrived as CTRL_C_EVENT since the last call.
int take_break_keys();
// The stop request Ctrl+C makes while it interrupts (CTRL_C_EVENT itself is
// 0, which is no request).
inline constexpr int kCtrlCStop = 0x100;
// While on, CTRL_C_EVENT is a stop request (kCtrlCStop), as for a console
// program that reads no keys, instead of a key.
void set_ctrl_c_interrupts(bool on);
// Records a stop request as if the control event had arrived (the backend
// uses CTRL_CLOSE_EVENT when its console has gone away).
void request_stop(DWORD control_event);
// The control handler the system calls; returns TRUE for the events the
// program handles. For closing, logoff and shutdown it does not return: the
// system would end the process the moment it did, so it leaves the end to
// the main thread, which acts on the request at its next key read.
BOOL WINAPI on_control_event(DWORD control_event);

// Runs restore, once, if the program dies of an unhandled exception, before
// the exception filter that was there before; set when the console is
// taken over.
void set_crash_restore(std::function<void()> restore);
// No crash restore: the console is ours no longer; the filter before it is
// put back.
void clear_crash_restore();

}  // namespace tibrask
