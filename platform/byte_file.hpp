// Byte-positioned access to disk files by file number: POSIX descriptors on
// Unix, file handles on Windows, one implementation file each. Nothing is
// buffered: every read and write reaches the file at once. Every
// failure is thrown as a FatalError with the message of its case.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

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

// A text file read whole, or why it could not be.
struct TextFile {
  std::string text;
  std::string error;  // "" when it was read
};

// Reads the file path names to its end, or until it has more than limit
// bytes (so that the caller sees it is too long): a file on disk, or a pipe or a FIFO
// (what <(...) names), whose writer it waits for. Anything else is refused
// by its status, before it is opened, with kNotAFileMessage; what was opened
// is checked against that status again, so that something swapped in
// meanwhile is refused as well. On Windows the console's own name (CON)
// reads what is typed on the console, as standard input typed there is read.
TextFile read_text_file(const std::filesystem::path& path, std::size_t limit);

class ByteFile {
 public:
  ByteFile() = default;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile();

  // Opens path as file number for reading and writing; when that is
  // refused, write-only, then read-only. A missing file is "Path not found":
  // nothing is ever created. Only a file on disk is opened: what path names
  // is looked at first, and a folder fails as an access error and a device,
  // a FIFO or a socket with kNotAFileMessage without being opened (a FIFO's
  // writer is not disturbed); what was opened is looked at again, and
  // refused unless it is still that file.
  void open_bytes(const std::filesystem::path& path, int number);
  // Opens path as file number for reading only, refusing what open_bytes
  // refuses: a missing file is "Path not found", and the file is never
  // created or changed through this number.
  void open_read_only(const std::filesystem::path& path, int number);
  // Takes the exclusive lock on the file that every run of this program
  // takes before it writes, waiting up to wait for another run that holds
  // it; when the wait runs out, fails with kFileLockedMessage. The lock is
  // advisory: programs that do not ask for it can still write. Where
  // the file system has no locks it goes on without one. Closing the file
  // releases it.
  void lock(int number, std::chrono::milliseconds wait);
  // Takes the same lock shared, as a run that only reads does: any number of
  // readers hold it together, and none while a writer holds it exclusive.
  // Waits and fails as lock does.
  void lock_shared(int number, std::chrono::milliseconds wait);
  // The file's length in bytes.
  FilePosition size(int number);
  // Cuts the file to length bytes (only ever shorter than it is).
  void truncate(int number, FilePosition length);
  // Closes file number, releasing its lock; when it is not open it does
  // nothing.
  void close(int number);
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

  // Whether a long job on the files, such as a search, should give up now:
  // by default once the program has been asked to end; set_give_up puts
  // another check in its place (a test's).
  bool give_up() const;
  void set_give_up(std::function<bool()> check) { give_up_ = std::move(check); }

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
  // Tries once, without waiting, to take the lock of open, shared or
  // exclusive; the host's part.
  static LockTry try_lock(OpenFile& open, bool shared);
  // Waits for the lock of number as lock and lock_shared do.
  void wait_for_lock(int number, std::chrono::milliseconds wait, bool shared);
  // Closes open's host handle, releasing its lock; the host's part.
  static void close_handle(OpenFile& open);

  OpenFile& file(int number);
  const OpenFile& file(int number) const;

  std::map<int, OpenFile> open_;
  std::function<bool()> give_up_;
};

// One file number open for as long as this object lives: it closes the
// number again on every way out of its scope, a failure included. The two
// opens are named for what they allow: reading alone, or reading and
// writing under the exclusive lock.
class ScopedOpen {
 public:
  // ByteFile::open_read_only.
  [[nodiscard]] static ScopedOpen read_only(ByteFile& files, const std::filesystem::path& path,
                                            int number);
  // ByteFile::open_bytes and ByteFile::lock, waiting up to wait; on failure
  // nothing stays open.
  [[nodiscard]] static ScopedOpen locked_for_writing(ByteFile& files,
                                                     const std::filesystem::path& path, int number,
                                                     std::chrono::milliseconds wait);

  ScopedOpen(ScopedOpen&& other) noexcept
      : files_(std::exchange(other.files_, nullptr)), number_(other.number_) {}
  ScopedOpen(const ScopedOpen&) = delete;
  ScopedOpen& operator=(const ScopedOpen&) = delete;
  ScopedOpen& operator=(ScopedOpen&&) = delete;
  ~ScopedOpen() {
    if (files_ != nullptr) files_->close(number_);
  }

  // Leaves the file open past this object's end, for a caller that closes
  // it itself.
  void keep_open() { files_ = nullptr; }

 private:
  ScopedOpen(ByteFile& files, int number) : files_(&files), number_(number) {}

  ByteFile* files_;
  int number_;
};

}  // namespace tibrask
