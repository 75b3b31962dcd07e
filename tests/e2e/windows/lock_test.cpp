// The lock between the two builds on one file: the Linux program and
// tibrask.exe under wine keep each other out, either way round. The holder
// is an --apply searching a file that holds no table, made slow to search
// (make_search_slow), which it does with the file locked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/program.hpp"
#include "tests/e2e/windows/line_ends.hpp"
#include "tests/e2e/wine.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

// The Linux program, built beside the tests.
constexpr const char* kLinuxProgram = TIBRASK_LINUX_BINARY;
// The byte both builds lock.
constexpr off_t kLockByte = off_t{1} << 62;

// True once some process holds a record lock on the lock byte of path.
bool lock_taken(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockByte;
  lock.l_len = 1;
  const bool taken = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return taken;
}

// The command line that runs program (the exe under wine, or the Linux
// one) with arguments.
std::vector<std::string> command(bool windows, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = windows ? std::vector<std::string>{kWine, kProgram}
                                          : std::vector<std::string>{kLinuxProgram};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

TEST(LockBetweenBuilds, EachKeepsTheOtherOut) {
  for (const bool holder_is_windows : {true, false}) {
    SCOPED_TRACE(holder_is_windows ? "the exe holds, Linux waits" : "Linux holds, the exe waits");
    TempDir dir;
    const std::string path = dir.file("big.res");
    test::write_file_text(dir.file("sky.txt"), "07. Sky\n");
    std::vector<std::string> env = wine_environment();
    env.push_back("TERM");
    // 300 reads of 100 ms each: the holder searches for half a minute,
    // far longer than the other waits for the lock.
    std::vector<std::string> holder_env = env;
    for (std::string& pair : slow_search_environment(path, 100, 300)) {
      holder_env.push_back(std::move(pair));
    }
    test::BackgroundRun holder(command(holder_is_windows, {"--apply", "sky.txt", "big.res"}),
                               dir.path(), {.env = holder_env});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!lock_taken(path) && holder.running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(lock_taken(path)) << "the holder never took the lock: " << holder.err();

    const test::CommandRun waiter = test::run_command(
        command(!holder_is_windows, {"--apply", "sky.txt", "big.res"}), dir.path(), {.env = env});
    EXPECT_TRUE(holder.running()) << "the holder ended before the other gave up";
    EXPECT_EQ(waiter.status, 1);
    EXPECT_EQ(holder_is_windows ? waiter.err : unix_lines(waiter.err),
              "tibrask: big.res: File locked by another program\n");
  }
}

}  // namespace
}  // namespace tibrask::e2e
