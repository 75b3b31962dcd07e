// What the rest of the Unix platform needs from the stop requests beyond
// platform/stop.hpp: the wake-up pipe that every caught signal writes to,
// the window-size changes, and the means by which the job-control signals
// (job_control.cpp) are caught and recorded the same way.
#pragma once

#include <csignal>

namespace tibrask {

// The read end of the pipe a signal writes to, so a poll() wakes; -1 if none.
int signal_wake_fd();
// Empties the wake-up pipe.
void drain_signal_wake();
// True once after each change of the window size.
bool take_resize();

// Sets flag to value and wakes the key wait, keeping errno for the code the
// signal interrupted; async-signal-safe, for signal handlers.
void record_signal(volatile std::sig_atomic_t& flag, std::sig_atomic_t value);
// The action that runs handler with every other signal held off.
struct sigaction handler_action(void (*handler)(int));
// Installs handler for sig unless sig was ignored from the start (nohup, a
// background job), which it stays; previous receives what it did before.
// True when installed.
bool catch_signal(int sig, void (*handler)(int), struct sigaction* previous = nullptr);
// Catches sig as a stop request, as catch_signal does.
bool catch_as_stop_request(int sig, struct sigaction* previous);

}  // namespace tibrask
