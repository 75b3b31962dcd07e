// The save on a file the user may not write: it fails before any byte
// changes. Needs a process of an ordinary user, so it is Unix only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/console.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

// Exit codes of the child.
constexpr int kChildFailedAsExpected = 0;
constexpr int kChildOtherFailure = 1;
constexpr int kChildThrewSomethingElse = 2;
constexpr int kChildSaved = 3;
constexpr int kChildCannotDropRoot = 77;

// Runs body in a child process as user nobody (root writes through any mode
// bits) and returns its exit code and what it wrote to the pipe it is given.
// The child never returns into the test suite: any exception ends it too.
template <typename Body>
std::pair<int, std::string> as_nobody_in_child(Body body) {
  int ends[2];
  if (::pipe(ends) != 0) return {-1, "pipe failed"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    try {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        ::_exit(kChildCannotDropRoot);
      }
      ::_exit(body(ends[1]));
    } catch (...) {
      ::_exit(kChildThrewSomethingElse);
    }
  }
  ::close(ends[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(ends[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return {-1, text};
  }
  return {WEXITSTATUS(status), text};
}

TEST(LoadSaveReadOnly, SaveFailsBeforeAnyByteChanges) {
  const test::TempDir dir;
  const std::string path = dir.file("elma.res");
  SampleOptions options;
  const std::vector<std::uint8_t> bytes = make_sample(options);
  test::write_file_bytes(path, bytes);
  const FilePosition base = options.marker_position + kBaseOffset;
  ByteFile files;
  LevelNameTable table = load_names(files, path, base);
  table.set_name(1, "Changed");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // so that nobody may enter

  const auto [code, message] = as_nobody_in_child([&](int out) {
    ByteFile child_files;
    try {
      save_names(child_files, path, table, base);
    } catch (const FatalError& error) {
      const auto size = static_cast<ssize_t>(error.message.size());
      return ::write(out, error.message.data(), error.message.size()) == size
                 ? kChildFailedAsExpected
                 : kChildOtherFailure;
    }
    return kChildSaved;
  });
  if (code == kChildCannotDropRoot) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(code, kChildFailedAsExpected);
  EXPECT_EQ(message, "Path/File access error");
  EXPECT_TRUE(test::read_file_bytes(path) == bytes) << "a byte changed";
}

}  // namespace
}  // namespace tibrask
