// Console control events: Ctrl+C is counted as a key (a stop request while
// it interrupts), Ctrl+Break and closing the window are stop requests that
// wake the key wait, and the program ends with a console program's status
// only when the main thread says so. Each stop runs in a child process of its own (a death test),
// since it ends the process.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/stop.hpp"
#include "platform/windows/stop.hpp"

namespace tibrask {
namespace {

constexpr int kControlExitStatus = static_cast<int>(0xC000013Au);

// True when the wake event is set now.
bool woken() { return WaitForSingleObject(stop_wake_event(), 0) == WAIT_OBJECT_0; }

TEST(ControlEvents, CtrlCIsCountedAsAKeyAndIsNoStop) {
  install_stop_handlers();
  take_break_keys();
  EXPECT_EQ(on_control_event(CTRL_C_EVENT), TRUE);
  EXPECT_TRUE(woken());
  EXPECT_EQ(on_control_event(CTRL_C_EVENT), TRUE);
  EXPECT_EQ(take_break_keys(), 2);
  EXPECT_EQ(take_break_keys(), 0);
  EXPECT_EQ(pending_stop(), 0);
}

TEST(ControlEvents, UnknownEventsAreLeftToTheSystem) {
  install_stop_handlers();
  EXPECT_EQ(on_control_event(99), FALSE);
  EXPECT_EQ(pending_stop(), 0);
}

// Ctrl+Break: recorded, the handler returns, and the program ends with the
// status of a console program ended by a control event.
TEST(ControlEventsDeathTest, CtrlBreakIsAStopThatEndsWithTheControlStatus) {
  EXPECT_EXIT(
      {
        install_stop_handlers();
        if (on_control_event(CTRL_BREAK_EVENT) != TRUE) std::exit(2);
        if (!woken()) std::exit(3);
        if (pending_stop() != CTRL_BREAK_EVENT) std::exit(4);
        end_by_stop(pending_stop());
      },
      ::testing::ExitedWithCode(kControlExitStatus), "");
}

// While Ctrl+C interrupts (during the search), its control event is a stop
// request that ends the program with the status of a console program ended
// by Ctrl+C; once it no longer does, the event is a key again.
TEST(ControlEventsDeathTest, CtrlCWhileItInterruptsIsAStopThatEndsWithTheControlStatus) {
  EXPECT_EXIT(
      {
        install_stop_handlers();
        set_ctrl_c_interrupts(true);
        if (on_control_event(CTRL_C_EVENT) != TRUE) std::exit(2);
        if (!woken()) std::exit(3);
        if (pending_stop() != kCtrlCStop || take_break_keys() != 0) std::exit(4);
        set_ctrl_c_interrupts(false);
        on_control_event(CTRL_C_EVENT);
        if (take_break_keys() != 1) std::exit(5);
        end_by_stop(pending_stop());
      },
      ::testing::ExitedWithCode(kControlExitStatus), "");
}

// The first request is the one kept.
TEST(ControlEventsDeathTest, ALaterRequestDoesNotReplaceTheFirst) {
  EXPECT_EXIT(
      {
        install_stop_handlers();
        on_control_event(CTRL_BREAK_EVENT);
        request_stop(CTRL_CLOSE_EVENT);
        std::exit(pending_stop() == CTRL_BREAK_EVENT ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The system ends the process as soon as the handler returns from a close,
// logoff or shutdown event. So the handler must hold on while the main thread
// finishes what it is doing (a save), gives the console back and ends.
TEST(ControlEventsDeathTest, ClosingWaitsForTheMainThreadToEnd) {
  for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE("event " + std::to_string(event));
    EXPECT_EXIT(
        {
          install_stop_handlers();
          // The system calls the handler on a thread of its own.
          HANDLE system_thread = CreateThread(
              nullptr, 0,
              [](void* type) -> DWORD {
                return static_cast<DWORD>(
                    on_control_event(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(type))));
              },
              reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0, nullptr);
          if (system_thread == nullptr) std::exit(2);
          if (WaitForSingleObject(stop_wake_event(), 5000) != WAIT_OBJECT_0) std::exit(3);
          if (pending_stop() != static_cast<int>(event)) std::exit(4);
          // The save goes on meanwhile; the handler has not let the process go.
          if (WaitForSingleObject(system_thread, 300) != WAIT_TIMEOUT) std::exit(5);
          std::fputs("saved\n", stderr);
          end_by_stop(pending_stop());
        },
        ::testing::ExitedWithCode(kControlExitStatus), "saved");
  }
}

}  // namespace
}  // namespace tibrask
