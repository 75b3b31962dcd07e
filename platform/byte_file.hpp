// Byte-positioned access to disk files by file number: POSIX descriptors on
// Unix, file handles on Windows, one implementation file each. Nothing is
// buffered: every read and write reaches the file at once. Every
// failure is thrown as a FatalError with the message of its case.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/fatal_error.hpp"

namespace tibrask {

// 1-based file position; the first byte of a file is position 1.
using FilePosition = std::int64_t;

// The message for a host error (errno on Unix, GetLastError on Windows) in
// the given operation.
std::string_view file_error_message(int error, bool opening);

// The failure of an open that found something other than a file on disk (a
// device, a FIFO, a socket); the kind found follows in brackets.
inline constexpr std::string_view kNotAFileMessage = "Not a regular file";

// The failure of a lock that another holder kept for the whole wait.
inline constexpr std::string_view kFileLockedMessage = "File locked by another program";

class ByteFile {
 public:
  ByteFile() = default;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile();

  // Opens path as file number for reading and writing, creating it empty
  // when missing (unless create is false: then a missing file is "Path not
  // found"); when that is refused, write-only, then read-only. Only a file
  // on disk is opened: a folder fails as an access error, and a device, a
  // FIFO or a socket with kNotAFileMessage, without waiting on it.
  void open_bytes(const std::filesystem::path& path, int number, bool create = true);
  // Opens path as file number for reading only: a missing file is "Path not
  // found", and the file is never created or changed through this number.
  void open_read_only(const std::filesystem::path& path, int number);
  // Takes the exclusive lock on the file that every run of this program
  // takes before it writes, waiting up to wait for another run that holds
  // it; when the wait runs out, fails with kFileLockedMessage. The lock is
  // advisory: programs that do not ask for it can still write. Where
  // the file system has no locks it goes on without one. Closing the file
  // releases it.
  void lock(int number, std::chrono::milliseconds wait);
  // The file's length in bytes.
  FilePosition size(int number);
  // Cuts the file to length bytes (only ever shorter than it is).
  void truncate(int number, FilePosition length);
  // Closes every open file; with none open it does nothing.
  void close_all();
  // Reads up to size bytes at position, one system call where possible, and
  // returns how many were there (fewer only at the end of the file).
  std::size_t read_block(int number, FilePosition position, std::uint8_t* buffer, std::size_t size);
  // Writes all size bytes at position, one system call where possible; past
  // the end the file grows. A write that stores fewer bytes than asked fails
  // with "Disk full" and leaves the file open, so that the caller can put
  // back what it had written.
  void write_block(int number, FilePosition position, const std::uint8_t* buffer, std::size_t size);
  // Makes every byte written to the file durable on disk before it returns;
  // a failure is reported like a write failure.
  void sync(int number);

  bool is_open(int number) const { return open_.count(number) != 0; }

  // One open file: the host's handle, and for a file opened read-only
  // because writing was refused, the host error of that refusal, which a
  // write then reports (a read-only file is an access error, a file another
  // program holds or a write-protected medium is "Permission denied").
  struct OpenFile {
    std::intptr_t handle = -1;  // a descriptor, or a HANDLE
    int write_refusal = 0;
    bool locked = false;
  };

 private:
  // What one try for the lock found: the lock taken, held by another (with
  // the host's error), or a file system that has no locks.
  struct LockTry {
    enum class Outcome { kTaken, kBusy, kNoLocks } outcome;
    int error = 0;
  };
  // Tries once, without waiting, to take the lock of open; the host's part.
  static LockTry try_lock(OpenFile& open);

  OpenFile& file(int number);
  const OpenFile& file(int number) const;

  std::map<int, OpenFile> open_;
};

}  // namespace tibrask
