// Stop requests: requests from outside to end the program, POSIX signals on
// Unix, console control events (Ctrl+Break, closing the window, logoff,
// shutdown) on Windows. The handlers only record the request and wake the
// key wait; the program acts on it at its next key read, never in the
// middle of a save. (Suspending the program as a job, on Unix, is no stop
// request: platform/unix/job_control.hpp.)
#pragma once

namespace tibrask {

// Installs the handlers; installing them again changes nothing. Also makes
// a file-size limit a plain write error instead of a fatal signal.
void install_stop_handlers();
// The request received and not yet acted on, 0 when none.
int pending_stop();
// Ends the process as the request asks (the signal re-raised, or the status a
// console program has for the control event). Call it only once the console
// has been given back.
[[noreturn]] void end_by_stop(int request);

}  // namespace tibrask
