// The lock between the two builds on one file: the Linux program and
// tibrask.exe under wine keep each other out, either way round. The holder
// is an --apply searching a file that holds no table, made slow to search
// (make_search_slow), which it does with the file locked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program.hpp"
#include "tests/e2e/windows/both_programs.hpp"
#include "tests/e2e/windows/line_ends.hpp"
#include "tests/e2e/wine.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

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
    test::BackgroundRun holder(
        program_command(holder_is_windows, {"--apply", "sky.txt", "big.res"}), dir.path(),
        {.env = holder_env});
    test::poll_until([&] { return lock_taken(path) || !holder.running(); }, 20s);
    ASSERT_TRUE(lock_taken(path)) << "the holder never took the lock: " << holder.err();

    const test::CommandRun waiter =
        test::run_command(program_command(!holder_is_windows, {"--apply", "sky.txt", "big.res"}),
                          dir.path(), {.env = env});
    EXPECT_TRUE(holder.running()) << "the holder ended before the other gave up";
    EXPECT_EQ(waiter.status, 1);
    EXPECT_EQ(holder_is_windows ? waiter.err : unix_lines(waiter.err),
              "tibrask: big.res: File locked by another program\n");
  }
}

}  // namespace
}  // namespace tibrask::e2e
