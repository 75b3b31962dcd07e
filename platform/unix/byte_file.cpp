#include "platform/byte_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "platform/fatal_error.hpp"
#include "platform/unix/host.hpp"
#include "platform/unix/system_extras.hpp"

#if TIBRASK_HAVE_SEPARATE_FLOCK
#include <sys/file.h>
#endif

namespace tibrask {
namespace {

struct ErrorMessage {
  int error;
  std::string_view message;
};

// Host errors and the messages they are reported with. Errors not listed
// are "Path/File access error" (any other refusal).
constexpr ErrorMessage kErrorMessages[] = {
    {ENOSPC, "Disk full"},
    {EFBIG, "Disk full"},
    {EDQUOT, "Disk full"},
    {ENOENT, "Path not found"},
    {ENOTDIR, "Path not found"},
    {ENAMETOOLONG, "Path not found"},
    {ELOOP, "Path not found"},
    {EMFILE, "Too many files"},
    {ENFILE, "Too many files"},
    {EROFS, "Permission denied"},
    {ETXTBSY, "Permission denied"},
    {EAGAIN, "Permission denied"},
#if TIBRASK_HAVE_MEDIUM_ERRORS
    // No medium in the drive, and a medium of the wrong kind.
    {ENOMEDIUM, "Disk not ready"},
    {EMEDIUMTYPE, "Disk-media error"},
#endif
    {ENXIO, "Device unavailable"},
    {ENODEV, "Device unavailable"},
    {EIO, "Device I/O error"},
    {EBUSY, "Permission denied"},
};

constexpr std::string_view kAccessError = "Path/File access error";

[[noreturn]] void fail(std::string_view message, std::uint32_t where, int error) {
  throw FatalError{std::string(message), where | static_cast<std::uint32_t>(error & 0xFF)};
}

[[noreturn]] void fail_errno(int error, bool opening, std::uint32_t where) {
  fail(file_error_message(error, opening), where, error);
}

// The descriptor an open file holds.
int descriptor(const ByteFile::OpenFile& open) { return static_cast<int>(open.handle); }

void check_position(FilePosition position) {
  if (position < 1) fail("Bad record number", location::kNumber, 0);
}

// The message for what mode shows is not a file on disk.
std::string not_a_file(mode_t mode) {
  return std::string(kNotAFileMessage) + " (" + std::string(file_kind(mode)) + ")";
}

// The status of what path names, taken before it is opened, so that nothing
// but a file on disk is ever opened: opening a FIFO would release a writer
// blocked on it, and the close after would cut it off. A folder fails as an
// access error, a device, a FIFO or a socket as not a regular file, and a
// status that cannot be had with its error, as the open would.
struct stat file_status_before_open(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) fail_errno(errno, true, location::kOpen);
  if (S_ISDIR(info.st_mode)) fail(kAccessError, location::kOpen, EISDIR);
  if (!S_ISREG(info.st_mode)) fail(not_a_file(info.st_mode), location::kOpen, ENODEV);
  return info;
}

// True when status is that of the same file as before, seen again.
bool same_file(const struct stat& status, const struct stat& before) {
  return status.st_dev == before.st_dev && status.st_ino == before.st_ino &&
         (status.st_mode & S_IFMT) == (before.st_mode & S_IFMT);
}

// Keeps fd when it is still the file whose status was taken before it was
// opened, and gives it back blocking; else closes it and fails: something
// that is not a file on disk, swapped in meanwhile, as not a regular file,
// another file as an access error.
void keep_if_unchanged(int fd, const struct stat& before) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    fail_errno(error, true, location::kOpen);
  }
  if (!same_file(info, before)) {
    ::close(fd);
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      fail(not_a_file(info.st_mode), location::kOpen, ENODEV);
    }
    fail(kAccessError, location::kOpen, ESTALE);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The byte our runs lock with a POSIX record lock (besides the flock, where
// that is a lock of its own): the one wine locks for the Windows build's
// LockFileEx, so that the two builds keep each other out of one file. Far
// past the end of any real file.
constexpr off_t kLockOffset = off_t{1} << 62;

// A record lock of the one byte at kLockOffset: type F_RDLCK, F_WRLCK or
// F_UNLCK.
struct flock record_lock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockOffset;
  lock.l_len = 1;
  return lock;
}

#if TIBRASK_HAVE_SEPARATE_FLOCK
// The flock belongs to the open file, so each open keeps every other out,
// in this process too, and a close gives up its own open's lock alone.
void note_open(int /*fd*/, const struct stat& /*status*/) {}
void note_locked(int /*fd*/, bool /*shared*/) {}
void close_open(int fd) { ::close(fd); }
#else
// Without a flock of its own the lock is the record lock alone, which
// belongs to the process, not to the open file: two opens of one file in
// this process would not keep each other out, and closing either would give
// up a lock taken through the other. So the process keeps account of its own
// opens here, by file (the program opens files from one thread): a lock
// another of them holds is refused as busy, and the descriptor of a file
// that another open still holds locked is closed only once no open holds a
// lock on it.
enum class Held { kNone, kShared, kExclusive };
struct OwnOpen {
  dev_t device;
  ino_t inode;
  Held held;
};
std::map<int, OwnOpen> g_own_opens;  // by descriptor
std::vector<std::pair<int, OwnOpen>> g_closing;

bool same_file(const OwnOpen& a, const OwnOpen& b) {
  return a.device == b.device && a.inode == b.inode;
}

void note_open(int fd, const struct stat& status) {
  g_own_opens[fd] = OwnOpen{status.st_dev, status.st_ino, Held::kNone};
}

bool held_by_another_open(int fd, bool shared) {
  const auto open = g_own_opens.find(fd);
  if (open == g_own_opens.end()) return false;
  for (const auto& [other_fd, other] : g_own_opens) {
    if (other_fd == fd || !same_file(other, open->second)) continue;
    if (other.held == Held::kExclusive || (!shared && other.held == Held::kShared)) return true;
  }
  return false;
}

void note_locked(int fd, bool shared) {
  const auto open = g_own_opens.find(fd);
  if (open != g_own_opens.end()) open->second.held = shared ? Held::kShared : Held::kExclusive;
}

void close_open(int fd) {
  const auto found = g_own_opens.find(fd);
  if (found == g_own_opens.end()) {
    ::close(fd);
    return;
  }
  const OwnOpen open = found->second;
  g_own_opens.erase(found);
  for (const auto& [other_fd, other] : g_own_opens) {
    if (same_file(other, open) && other.held != Held::kNone) {
      g_closing.emplace_back(fd, open);
      return;
    }
  }
  ::close(fd);
  // No lock on the file is left to lose: the closes that waited for one.
  std::erase_if(g_closing, [&](const std::pair<int, OwnOpen>& waiting) {
    if (!same_file(waiting.second, open)) return false;
    ::close(waiting.first);
    return true;
  });
}
#endif

// Makes the file's data durable on disk: fdatasync where the system has it
// (it leaves out the file's times), else fsync.
int sync_data(int fd) {
#if TIBRASK_HAVE_FDATASYNC
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

}  // namespace

TextFile read_text_file(const std::filesystem::path& path, std::size_t limit) {
  const auto cannot_open = [](int error) {
    return TextFile{"", std::string("cannot be opened: ") + std::strerror(error)};
  };
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return cannot_open(errno);
  if (S_ISDIR(before.st_mode)) return {"", "Is a directory"};
  if (!S_ISREG(before.st_mode) && !S_ISFIFO(before.st_mode))
    return {"", not_a_file(before.st_mode)};
  // Blocking: a FIFO is read once its writer comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return cannot_open(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !same_file(info, before)) {
    ::close(fd);
    return {"", "cannot be opened: it was replaced while it was being opened"};
  }
  TextFile file;
  std::array<char, 64 * 1024> buffer{};
  while (file.text.size() <= limit) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file.error = "read error";
      break;
    }
    if (got == 0) break;
    file.text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return file;
}

std::string_view file_error_message(int error, bool opening) {
  // A full directory when creating the file has no entry free for it.
  if (opening && (error == ENOSPC || error == EDQUOT)) return "Too many files";
  for (const ErrorMessage& entry : kErrorMessages) {
    if (entry.error == error) return entry.message;
  }
  return kAccessError;
}

void ByteFile::open_bytes(const std::filesystem::path& path, int number) {
  if (is_open(number)) fail("File already open", location::kOpen, 0);
  const struct stat before = file_status_before_open(path);
  // Read-write first; when that is refused, write-only, then read-only.
  constexpr std::array<int, 3> kModes = {O_RDWR, O_WRONLY, O_RDONLY};
  // When every mode is refused, the first refusal is the one reported.
  int fd = -1;
  int error = 0;
  bool read_only = false;
  for (int mode : kModes) {
    read_only = mode == O_RDONLY;
    // Non-blocking, so that a FIFO or a device swapped in after the status
    // was taken does not hold up the open.
    fd = ::open(path.c_str(), mode | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) break;
    if (error == 0) error = errno;
    if (errno != EACCES && errno != EPERM && errno != EROFS && errno != EISDIR) break;
  }
  if (fd < 0) fail_errno(error, true, location::kOpen);
  keep_if_unchanged(fd, before);
  note_open(fd, before);
  open_[number] = OpenFile{fd, read_only ? error : 0};
}

void ByteFile::open_read_only(const std::filesystem::path& path, int number) {
  if (is_open(number)) fail("File already open", location::kOpen, 0);
  const struct stat before = file_status_before_open(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fail_errno(errno, true, location::kOpen);
  keep_if_unchanged(fd, before);
  note_open(fd, before);
  open_[number] = OpenFile{fd, 0};
}

std::size_t ByteFile::read_block(int number, FilePosition position, std::uint8_t* buffer,
                                 std::size_t size) {
  check_position(position);
  OpenFile& open = file(number);
  const int fd = descriptor(open);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, buffer + done, size - done,
                                static_cast<off_t>(position - 1 + static_cast<FilePosition>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      fail_errno(errno, false, location::kRead);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void ByteFile::write_block(int number, FilePosition position, const std::uint8_t* buffer,
                           std::size_t size) {
  check_position(position);
  OpenFile& open = file(number);
  const int fd = descriptor(open);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put =
        ::pwrite(fd, buffer + done, size - done,
                 static_cast<off_t>(position - 1 + static_cast<FilePosition>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A file opened read-only reports why writing was refused at the open.
      int error = put < 0 ? errno : ENOSPC;
      if (error == EBADF && open.write_refusal != 0) error = open.write_refusal;
      fail_errno(error, false, location::kWrite);
    }
    done += static_cast<std::size_t>(put);
  }
}

ByteFile::LockTry ByteFile::try_lock(OpenFile& open, bool shared) {
  const int fd = descriptor(open);
#if TIBRASK_HAVE_SEPARATE_FLOCK
  for (;;) {
    if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return {LockTry::Outcome::kBusy, EWOULDBLOCK};
    return {LockTry::Outcome::kNoLocks};
  }
#else
  if (held_by_another_open(fd, shared)) return {LockTry::Outcome::kBusy, EWOULDBLOCK};
#endif
  // The record lock: the one a Windows build under wine takes.
  for (;;) {
    struct flock lock = record_lock(shared ? F_RDLCK : F_WRLCK);
    if (::fcntl(fd, F_SETLK, &lock) == 0) {
      note_locked(fd, shared);
      return {LockTry::Outcome::kTaken};
    }
    if (errno == EINTR) continue;
    const int error = errno;
    if (error == EACCES || error == EAGAIN) {
#if TIBRASK_HAVE_SEPARATE_FLOCK
      ::flock(fd, LOCK_UN);
#endif
      return {LockTry::Outcome::kBusy, error};
    }
#if TIBRASK_HAVE_SEPARATE_FLOCK
    // A file system without record locks (or a file open read-only, for the
    // exclusive lock) still has the flock.
    return {LockTry::Outcome::kTaken};
#else
    // A file system without record locks (or a file open read-only, for the
    // exclusive lock) has no lock to give.
    return {LockTry::Outcome::kNoLocks};
#endif
  }
}

FilePosition ByteFile::size(int number) {
  struct stat info {};
  if (::fstat(descriptor(file(number)), &info) != 0) fail_errno(errno, false, location::kRead);
  return static_cast<FilePosition>(info.st_size);
}

void ByteFile::truncate(int number, FilePosition length) {
  const int fd = descriptor(file(number));
  while (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) fail_errno(errno, false, location::kWrite);
  }
}

// Closing the descriptor releases its locks.
void ByteFile::close_handle(OpenFile& open) { close_open(descriptor(open)); }

void ByteFile::sync(int number) {
  const int fd = descriptor(file(number));
#if TIBRASK_HAVE_F_FULLFSYNC
  // fsync hands the data to the drive, whose cache can still lose it;
  // F_FULLFSYNC (macOS) has the drive write it out. A file system that
  // does not take it is synced as any other.
  if (::fcntl(fd, F_FULLFSYNC) == 0) return;
#endif
  while (sync_data(fd) != 0) {
    if (errno == EINTR) continue;
    // A file that cannot be synced (a pipe, a terminal) has nothing to lose.
    if (errno == EINVAL || errno == EROFS) return;
    fail_errno(errno, false, location::kWrite);
  }
}

}  // namespace tibrask
