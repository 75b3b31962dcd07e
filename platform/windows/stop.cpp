// Console control events: Ctrl+Break, closing the window, logoff and
// shutdown are recorded as stop requests and wake the key wait; Ctrl+C is a
// key, and where it still arrives as a control event (wine sends one even
// with processed input off) it is counted and handed to the backend as one,
// except while it interrupts (the search), when it is a stop request too.
// Beside them the crash restore, which gives the console back when the
// program dies instead.
#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

#include "platform/stop.hpp"
#include "platform/windows/stop.hpp"

namespace tibrask {

namespace {

// The request received, 0 when none (CTRL_C_EVENT, which is 0, is never one).
std::atomic<DWORD> g_request{0};
std::atomic<int> g_break_keys{0};
std::atomic<bool> g_ctrl_c_interrupts{false};
HANDLE g_wake = nullptr;

// The status a console program has when a control event ends it.
constexpr UINT kControlExitStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Wakes the key wait.
void wake() {
  if (g_wake != nullptr) SetEvent(g_wake);
}

// Gives the console back, once, when the program dies of an unhandled
// exception; what filtered such exceptions before then takes its course.
std::function<void()> g_crash_restore;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

LONG WINAPI restore_on_crash(EXCEPTION_POINTERS* exception) {
  if (g_crash_restore) {
    const std::function<void()> restore = std::move(g_crash_restore);
    g_crash_restore = nullptr;
    restore();
  }
  return g_previous_filter != nullptr ? g_previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// Keeps the first request only.
void record(DWORD control_event) {
  DWORD none = 0;
  g_request.compare_exchange_strong(none, control_event);
  wake();
}

}  // namespace

BOOL WINAPI on_control_event(DWORD control_event) {
  switch (control_event) {
    case CTRL_C_EVENT:
      if (g_ctrl_c_interrupts.load()) {
        record(kCtrlCStop);
        return TRUE;
      }
      g_break_keys.fetch_add(1);
      wake();
      return TRUE;
    case CTRL_BREAK_EVENT:
      record(control_event);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      record(control_event);
      // Returning would let the system end the process at once, perhaps in
      // the middle of a save; the main thread ends it instead, through
      // end_by_stop, once the console is given back.
      for (;;) Sleep(INFINITE);
    default:
      return FALSE;
  }
}

void install_stop_handlers() {
  if (g_wake == nullptr) g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // A parent may have started us with Ctrl+C ignored; it is a key here.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(on_control_event, TRUE);
}

int pending_stop() { return static_cast<int>(g_request.load()); }

[[noreturn]] void end_by_stop(int /*request*/) {
  // Every control event ends a console program with the same status.
  ExitProcess(kControlExitStatus);
}

HANDLE stop_wake_event() { return g_wake; }

int take_break_keys() { return g_break_keys.exchange(0); }

void set_ctrl_c_interrupts(bool on) { g_ctrl_c_interrupts.store(on); }

void request_stop(DWORD control_event) { record(control_event); }

void set_crash_restore(std::function<void()> restore) {
  g_crash_restore = std::move(restore);
  g_previous_filter = SetUnhandledExceptionFilter(restore_on_crash);
}

void clear_crash_restore() {
  SetUnhandledExceptionFilter(g_previous_filter);
  g_crash_restore = nullptr;
}

}  // namespace tibrask
