// The byte file: opening fall-backs, the end-of-file state, growth, and the
// host errors that can be provoked here mapped onto their messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/byte_file.hpp"
#include "platform/console.hpp"

namespace tibrask {
namespace {

namespace fs = std::filesystem;

struct ByteFileTest : ::testing::Test {
  fs::path dir;
  ByteFile files;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tibrask-bytes-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    files.close_all();
    fs::remove_all(dir);
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  void write_file(const char* name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read_file(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

// The message of the FatalError that action throws, or "" when none.
template <typename Action>
std::string failure_of(Action action) {
  try {
    action();
  } catch (const FatalError& e) {
    return e.message;
  }
  return "";
}

TEST_F(ByteFileTest, AMissingFileIsCreatedEmpty) {
  files.open_bytes(path("elma.res"), 1);
  EXPECT_FALSE(files.at_end_of_file(1));
  files.close_all();
  ASSERT_TRUE(fs::exists(path("elma.res")));
  EXPECT_EQ(fs::file_size(path("elma.res")), 0u);
}

TEST_F(ByteFileTest, ReadingPastTheEndGivesZeroAndSetsTheEndState) {
  write_file("f", "AB");
  files.open_bytes(path("f"), 1);
  EXPECT_EQ(files.read_byte_at(1, 2), 'B');
  EXPECT_FALSE(files.at_end_of_file(1));
  EXPECT_EQ(files.read_byte_at(1, 3), 0);
  EXPECT_TRUE(files.at_end_of_file(1));
  EXPECT_EQ(files.read_byte_at(1, 1), 'A');
  EXPECT_FALSE(files.at_end_of_file(1));

  std::uint8_t block[4] = {9, 9, 9, 9};
  EXPECT_EQ(files.read_block(1, 2, block, 4), 1u);
  EXPECT_EQ(block[0], 'B');
  EXPECT_TRUE(files.at_end_of_file(1));
}

TEST_F(ByteFileTest, WritesLandAtTheirPositionsAndGrowTheFile) {
  write_file("f", "abcd");
  files.open_bytes(path("f"), 1);
  files.write_byte_at(1, 2, 'X');
  files.write_byte_at(1, 5, 'E');  // size + 1: one byte longer
  EXPECT_EQ(read_file("f"), "aXcdE");
  files.write_byte_at(1, 8, 'Z');  // further past the end: a gap of zeros
  EXPECT_EQ(read_file("f"), std::string("aXcdE\0\0Z", 8));
}

TEST_F(ByteFileTest, MisuseIsReportedWithItsMessage) {
  write_file("f", "abcd");
  files.open_bytes(path("f"), 1);
  EXPECT_EQ(failure_of([&] { files.read_byte_at(1, 0); }), "Bad record number");
  EXPECT_EQ(failure_of([&] { files.write_byte_at(1, -5, 'x'); }), "Bad record number");
  EXPECT_EQ(failure_of([&] { files.open_bytes(path("f"), 1); }), "File already open");
  files.close_all();
  files.close_all();  // with none open it does nothing
  EXPECT_FALSE(files.is_open(1));
}

TEST_F(ByteFileTest, OpeningFailuresAreReportedWithTheirMessages) {
  fs::create_directory(dir / "elma.res");
  EXPECT_EQ(failure_of([&] { files.open_bytes(path("elma.res"), 1); }),
            "Path/File access error");
  EXPECT_FALSE(files.is_open(1));
  EXPECT_EQ(failure_of([&] { files.open_bytes(path("missing/elma.res"), 1); }),
            "Path not found");
}

TEST_F(ByteFileTest, AFullDiskIsDiskFullAndClosesTheFile) {
  files.open_bytes("/dev/full", 1);
  EXPECT_EQ(failure_of([&] { files.write_byte_at(1, 1, 'x'); }), "Disk full");
  EXPECT_FALSE(files.is_open(1));
}

// Runs body in a child process and returns its exit code; body returns the
// code. Used where the process itself must change (its user, its limits).
template <typename Body>
int in_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(ByteFileTest, AFileSizeLimitIsDiskFull) {
  write_file("f", "abcd");
  const int code = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4, 4};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    ByteFile child_files;
    child_files.open_bytes(path("f"), 1);
    return failure_of([&] { child_files.write_byte_at(1, 5, 'x'); }) == "Disk full" ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read_file("f"), "abcd");
}

TEST_F(ByteFileTest, AReadOnlyFileOpensReadsAndFailsOnTheFirstWrite) {
  write_file("f", "abcd");
  ::chmod(path("f").c_str(), 0444);
  ::chmod(dir.c_str(), 0755);
  const int code = in_child([&] {
    // Root may write anything; drop to an ordinary user to be refused.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 3;
    ByteFile child_files;
    child_files.open_bytes(path("f"), 1);
    if (child_files.read_byte_at(1, 1) != 'a') return 1;
    return failure_of([&] { child_files.write_byte_at(1, 1, 'x'); }) ==
                   "Path/File access error"
               ? 0
               : 2;
  });
  if (code == 3) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read_file("f"), "abcd");
}

TEST(FileErrorMessage, HostErrorsMapOntoTheMessageTable) {
  struct Case {
    int error;
    bool opening;
    const char* message;
  };
  const Case cases[] = {
      {ENOSPC, false, "Disk full"},          {EFBIG, false, "Disk full"},
      {ENOSPC, true, "Too many files"},      {EMFILE, true, "Too many files"},
      {ENOENT, true, "Path not found"},      {ENOTDIR, true, "Path not found"},
      {EROFS, true, "Permission denied"},    {EIO, false, "Device I/O error"},
      {ENXIO, true, "Device unavailable"},   {ENOMEDIUM, true, "Disk not ready"},
      {EMEDIUMTYPE, true, "Disk-media error"}, {EACCES, true, "Path/File access error"},
      {EBADF, false, "Path/File access error"}, {EISDIR, true, "Path/File access error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_error_message(c.error, c.opening), c.message) << "errno " << c.error;
  }
}

}  // namespace
}  // namespace tibrask
