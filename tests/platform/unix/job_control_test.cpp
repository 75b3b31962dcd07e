// The crash handlers: armed twice, a fault still gives the terminal back
// once and then ends the process by its signal, promptly. Each fault runs
// in a child process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/unix/job_control.hpp"
#include "tests/support/child_process.hpp"

namespace tibrask {
namespace {

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerWatchesSegv = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerWatchesSegv = true;
#else
constexpr bool kSanitizerWatchesSegv = false;
#endif
#else
constexpr bool kSanitizerWatchesSegv = false;
#endif

// Faults as the program could: an undefined instruction, a write to an
// address never mapped (the first page; not null itself, which the
// undefined-behaviour checks would catch first), abort().
enum class Fault { kTrap, kBadWrite, kAbort };

[[noreturn]] void commit(Fault fault) {
  switch (fault) {
    case Fault::kTrap:
      __builtin_trap();
    case Fault::kBadWrite: {
      volatile int* volatile nowhere = reinterpret_cast<volatile int*>(std::uintptr_t{16});
      *nowhere = 1;
      break;
    }
    case Fault::kAbort:
      std::abort();
  }
  std::_Exit(0);
}

TEST(CrashHandlers, ArmedTwiceAFaultRestoresOnceAndEndsByItsSignal) {
  struct Case {
    const char* name;
    Fault fault;
    int sig;
  };
  const Case kCases[] = {
      {"undefined instruction", Fault::kTrap, SIGILL},
      {"write to an unmapped address", Fault::kBadWrite, SIGSEGV},
      {"abort", Fault::kAbort, SIGABRT},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      set_crash_restore("OLD", termios{});
      set_crash_restore("RESTORE", termios{});
      commit(c.fault);
    }
    ::close(out[1]);
    int status = 0;
    if (!test::ended_within(child, 2s)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ::close(out[0]);
      ADD_FAILURE() << "still running 2 s after the fault";
      continue;
    }
    waitpid(child, &status, 0);
    const std::string written = test::read_to_end(out[0]);
    EXPECT_EQ(written.find("RESTORE"), 0u) << written;
    EXPECT_EQ(written.find("RESTORE", 1), std::string::npos) << "restored twice: " << written;
    if (kSanitizerWatchesSegv && c.sig == SIGSEGV) {
      // The sanitizer's own handler, the previous action, reports and ends it.
      EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0);
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.sig);
  }
}

}  // namespace
}  // namespace tibrask
