// The byte file on Unix: opening fall-backs, the host errors that can be
// provoked here (as an ordinary user, under a file-size limit) mapped onto
// their messages, the refusal of devices, FIFOs and sockets, and sync.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/byte_file.hpp"
#include "tests/platform/byte_file_fixture.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/unix_socket.hpp"

namespace tibrask {
namespace {

namespace fs = std::filesystem;

using test::become_ordinary_user;
using test::ByteFileTest;
using test::failure_of;
using test::in_child;
using test::kChildCannotDropRoot;

// Writes text whole to fd; true when it all went.
bool send(int fd, const std::string& text) { return test::send_text(fd, text); }

TEST_F(ByteFileTest, OpeningFailuresAreReportedWithTheirMessages) {
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  fs::create_directory(dir.file("a folder"));
  write_file("plain", "x");
  const Case cases[] = {
      {"a folder", dir.file("a folder"), "Path/File access error"},
      {"in a missing folder", dir.file("missing/elma.res"), "Path not found"},
      {"under a plain file", dir.file("plain/elma.res"), "Path not found"},
      {"a name too long", dir.file(std::string(300, 'n')), "Path not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of([&] { files.open_bytes(c.path, 1); }), c.message) << c.what;
    EXPECT_FALSE(files.is_open(1)) << c.what;
  }
  EXPECT_EQ(read_file("plain"), "x");
}

// Only a file on disk is opened: a device, a FIFO with no writer (which a
// blocking open or read would wait on for ever) and a socket are refused at
// once, by both opens, and nothing is created or left open.
TEST_F(ByteFileTest, DevicesFifosAndSocketsAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  const std::string socket_path = path("socket");
  const int listener = test::bind_socket(socket_path);
  ASSERT_GE(listener, 0) << socket_path;
  struct Case {
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {"/dev/zero", "Not a regular file (a character device)"},
      {"/dev/full", "Not a regular file (a character device)"},
      {path("fifo"), "Not a regular file (a FIFO)"},
      {socket_path, "Not a regular file (a socket)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(failure_of([&] { files.open_bytes(c.path, 1); }), c.message);
    EXPECT_FALSE(files.is_open(1));
    EXPECT_EQ(failure_of([&] { files.open_read_only(c.path, 1); }), c.message);
    EXPECT_FALSE(files.is_open(1));
  }
  ::close(listener);
}

// Whether another process sees a record lock on byte 2^62 of path, the one
// wine takes for the Windows build's lock.
bool record_lock_seen(const std::string& path) {
  const auto [code, seen] = in_child([&](int out) {
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t{1} << 62;
    lock.l_len = 1;
    if (fd < 0 || ::fcntl(fd, F_GETLK, &lock) != 0) return 1;
    return send(out, lock.l_type == F_UNLCK ? "free" : "locked") ? 0 : 1;
  });
  return code == 0 && seen == "locked";
}

// The lock is a record lock on byte 2^62 besides the flock, so that the
// Windows build under wine sees it; the close gives it up.
TEST_F(ByteFileTest, TheLockIsAlsoARecordLockOnTheByteWineLocks) {
  write_file("f", "abcd");
  files.open_bytes(path("f"), 1);
  EXPECT_FALSE(record_lock_seen(path("f")));
  files.lock(1, std::chrono::milliseconds(0));
  EXPECT_TRUE(record_lock_seen(path("f")));
  files.close_all();
  EXPECT_FALSE(record_lock_seen(path("f")));
  EXPECT_EQ(read_file("f"), "abcd");
}

// Whether another process finds path locked, by the record lock or the
// flock: by system calls alone, as the child inherits this process's
// account of its own opens.
bool lock_seen_elsewhere(const std::string& path) {
  if (record_lock_seen(path)) return true;
  const auto [code, seen] = in_child([&](int out) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 1;
    const bool refused = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    return send(out, refused ? "locked" : "free") ? 0 : 1;
  });
  return code == 0 && seen == "locked";
}

// Closing one open of a file gives up that open's lock alone: the locks
// other opens of it in this process hold still keep other processes out
// (record locks are the process's, and a close would give them all up).
TEST_F(ByteFileTest, ClosingOneOpenOfAFileKeepsTheLocksOfTheOthers) {
  write_file("f", "abcd");
  using std::chrono::milliseconds;
  files.open_bytes(path("f"), 1);
  files.lock(1, milliseconds(0));
  ByteFile unlocked;
  unlocked.open_read_only(path("f"), 1);
  unlocked.close_all();
  EXPECT_TRUE(lock_seen_elsewhere(path("f")));
  files.close_all();
  EXPECT_FALSE(lock_seen_elsewhere(path("f")));

  ByteFile reader;
  ByteFile second_reader;
  reader.open_read_only(path("f"), 1);
  second_reader.open_read_only(path("f"), 1);
  reader.lock_shared(1, milliseconds(0));
  second_reader.lock_shared(1, milliseconds(0));
  reader.close_all();
  EXPECT_TRUE(lock_seen_elsewhere(path("f")));
  second_reader.close_all();
  EXPECT_FALSE(lock_seen_elsewhere(path("f")));
  EXPECT_EQ(read_file("f"), "abcd");
}

TEST_F(ByteFileTest, AFileSizeLimitIsDiskFull) {
  write_file("f", "abcd");
  const auto [code, message] = in_child([&](int out) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4, 4};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return kChildCannotDropRoot;
    ByteFile child_files;
    child_files.open_bytes(path("f"), 1);
    const std::string failure = failure_of([&] { test::write_byte(child_files, 1, 5, 'x'); });
    // The file stays open, so that a save can put back what it wrote.
    return send(out, failure + (child_files.is_open(1) ? "" : ", closed")) ? 0 : 1;
  });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(message, "Disk full");
  EXPECT_EQ(read_file("f"), "abcd");
}

// Opening as a user the mode bits refuse: the first open mode that works is
// used, and when none does, the first refusal is the one reported (not the
// "Permission denied" of the read-only attempt). A missing file is never
// created, wherever it would be.
TEST_F(ByteFileTest, AnOrdinaryUserGetsTheModesThePermissionsAllow) {
  struct Case {
    const char* what;
    std::optional<std::string_view> content;  // nothing: no file
    fs::perms file_mode;
    fs::perms folder_mode;
    // What the child saw: the messages of the open, a read of byte 1 and a
    // write of byte 1 ("" for success, "-" when the open failed).
    std::string_view outcome;
  };
  using enum fs::perms;
  const fs::perms kOpenFolder = owner_all | group_read | group_exec | others_read | others_exec;
  const fs::perms kReadOnlyFolder = owner_read | owner_exec | group_read | group_exec |
                                    others_read | others_exec;
  const fs::perms kAll = owner_all | group_all | others_all;
  const Case cases[] = {
      {"missing, in a folder that cannot be written", std::nullopt, none, kReadOnlyFolder,
       "open=Path not found read=- write=-"},
      {"missing, in a folder that cannot be entered", std::nullopt, none, none,
       "open=Path/File access error read=- write=-"},
      {"read-only file", "abcd", owner_read | group_read | others_read, kOpenFolder,
       "open= read=a write=Path/File access error"},
      {"write-only file", "abcd", owner_write | group_write | others_write, kOpenFolder,
       "open= read=Path/File access error write="},
      {"no access at all", "abcd", none, kOpenFolder, "open=Path/File access error read=- write=-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = fs::path(dir.path()) / "folder";
    const fs::path file = folder / "elma.res";
    fs::create_directory(folder);
    if (c.content) {
      test::write_file_text(file, *c.content);
      fs::permissions(file, c.file_mode);
    }
    fs::permissions(dir.path(), kOpenFolder);  // so that nobody may enter
    fs::permissions(folder, c.folder_mode);

    const auto [code, outcome] = in_child([&](int out) {
      if (!become_ordinary_user()) return kChildCannotDropRoot;
      ByteFile child_files;
      const std::string open = failure_of([&] { child_files.open_bytes(file, 1); });
      std::string read = "-";
      std::string write = "-";
      if (child_files.is_open(1)) {
        std::uint8_t byte = 0;
        read = failure_of([&] { byte = test::read_byte(child_files, 1, 1); });
        if (read.empty()) read = std::string(1, static_cast<char>(byte));
        write = failure_of([&] { test::write_byte(child_files, 1, 1, 'W'); });
      }
      return send(out, "open=" + open + " read=" + read + " write=" + write) ? 0 : 1;
    });
    fs::permissions(folder, kAll);
    if (code == kChildCannotDropRoot) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(outcome, c.outcome);
    if (c.content) {
      // Only a write that succeeded may have changed the file.
      const std::string want = c.outcome.ends_with("write=") ? "Wbcd" : std::string(*c.content);
      fs::permissions(file, kAll);
      EXPECT_EQ(test::read_file_bytes(file), std::vector<std::uint8_t>(want.begin(), want.end()));
    } else {
      EXPECT_FALSE(fs::exists(file)) << "the failed open created the file";
    }
    fs::remove_all(folder);
  }
}

TEST_F(ByteFileTest, SyncKeepsTheFileOpenAndItsBytes) {
  struct Case {
    const char* what;
    std::string path;
    bool write;  // write a byte first
  };
  write_file("f", "abcd");
  write_file("new", "");
  const Case cases[] = {
      {"after a write", path("f"), true},
      {"with nothing written", path("f"), false},
      {"a fresh empty file", path("new"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files.open_bytes(c.path, 1);
    if (c.write) test::write_byte(files, 1, 2, 'S');
    EXPECT_EQ(failure_of([&] { files.sync(1); }), "");
    ASSERT_TRUE(files.is_open(1));
    // The file stays usable after the sync.
    test::write_byte(files, 1, 1, 'T');
    EXPECT_EQ(failure_of([&] { files.sync(1); }), "");
    files.close_all();
  }
  EXPECT_EQ(read_file("f"), "TScd");
  EXPECT_EQ(read_file("new"), "T");
}

TEST(FileErrorMessage, HostErrorsMapOntoTheMessageTable) {
  struct Case {
    int error;
    bool opening;
    const char* message;
  };
  const Case cases[] = {
      {ENOSPC, false, "Disk full"},
      {EFBIG, false, "Disk full"},
      {ENOSPC, true, "Too many files"},
      {EMFILE, true, "Too many files"},
      {ENOENT, true, "Path not found"},
      {ENOTDIR, true, "Path not found"},
      {EROFS, true, "Permission denied"},
      {EIO, false, "Device I/O error"},
      {ENXIO, true, "Device unavailable"},
      {EACCES, true, "Path/File access error"},
      {EBADF, false, "Path/File access error"},
      {EISDIR, true, "Path/File access error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_error_message(c.error, c.opening), c.message) << "errno " << c.error;
  }
#if defined(ENOMEDIUM) && defined(EMEDIUMTYPE)
  // No medium and the wrong medium have messages of their own, but not when
  // the build uses POSIX alone: then they are refusals like any other.
  const bool medium_messages = !TIBRASK_POSIX_ONLY;
  EXPECT_EQ(file_error_message(ENOMEDIUM, true),
            medium_messages ? "Disk not ready" : "Path/File access error");
  EXPECT_EQ(file_error_message(EMEDIUMTYPE, true),
            medium_messages ? "Disk-media error" : "Path/File access error");
#endif
}

}  // namespace
}  // namespace tibrask
