// Byte-positioned file access on Windows file handles: reads and writes at
// 64-bit offsets, the same open order and the same messages as on Unix.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/byte_file.hpp"
#include "platform/fatal_error.hpp"
#include "platform/host.hpp"
#include "platform/windows/path.hpp"

namespace tibrask {
namespace {

// Not among the names mingw-w64 defines.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

struct ErrorMessage {
  DWORD error;
  std::string_view message;
};

// GetLastError codes and the messages they are reported with. Codes not
// listed are "Path/File access error" (any other refusal).
constexpr auto kErrorMessages = std::to_array<ErrorMessage>({
    {ERROR_SHARING_VIOLATION, "Permission denied"},  // the game holds the file
    {ERROR_LOCK_VIOLATION, "Permission denied"},
    {ERROR_WRITE_PROTECT, "Permission denied"},
    {ERROR_DISK_FULL, "Disk full"},
    {ERROR_HANDLE_DISK_FULL, "Disk full"},
    {kErrorDiskQuotaExceeded, "Disk full"},
    {ERROR_FILE_TOO_LARGE, "Disk full"},
    {ERROR_FILE_NOT_FOUND, "Path not found"},
    {ERROR_PATH_NOT_FOUND, "Path not found"},
    {ERROR_INVALID_NAME, "Path not found"},
    {ERROR_BAD_PATHNAME, "Path not found"},
    {ERROR_FILENAME_EXCED_RANGE, "Path not found"},
    {ERROR_INVALID_DRIVE, "Path not found"},
    {ERROR_BAD_NETPATH, "Path not found"},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files"},
    {ERROR_NOT_READY, "Disk not ready"},
    {ERROR_NO_MEDIA_IN_DRIVE, "Disk not ready"},
    {ERROR_WRONG_DISK, "Disk-media error"},
    {ERROR_NOT_DOS_DISK, "Disk-media error"},
    {ERROR_UNRECOGNIZED_MEDIA, "Disk-media error"},
    {ERROR_DEV_NOT_EXIST, "Device unavailable"},
    {ERROR_BAD_UNIT, "Device unavailable"},
    {ERROR_NETNAME_DELETED, "Device unavailable"},
    {ERROR_CRC, "Device I/O error"},
    {ERROR_SECTOR_NOT_FOUND, "Device I/O error"},
    {ERROR_WRITE_FAULT, "Device fault"},
    {ERROR_READ_FAULT, "Device I/O error"},
    {ERROR_GEN_FAILURE, "Device I/O error"},
    {ERROR_IO_DEVICE, "Device I/O error"},
});

constexpr std::string_view kAccessError = "Path/File access error";

// The refusals after which the next, weaker open mode is tried.
constexpr auto kFallBackErrors = std::to_array<DWORD>(
    {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_WRITE_PROTECT});

// The access of each open mode, in the order they are tried.
constexpr auto kOpenModes =
    std::to_array<DWORD>({GENERIC_READ | GENERIC_WRITE, GENERIC_WRITE, GENERIC_READ});

// The most one ReadFile or WriteFile call is given.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// The byte our runs lock: one far past the end of any real file, so that the
// lock only keeps our runs apart. A lock on the data itself would be
// enforced by Windows and make the game's reads of the file fail meanwhile.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 62;

[[noreturn]] void fail(std::string_view message, std::uint32_t where, DWORD error) {
  throw FatalError{std::string(message), where | static_cast<std::uint32_t>(error & 0xFF)};
}

[[noreturn]] void fail_error(DWORD error, bool opening, std::uint32_t where) {
  fail(file_error_message(static_cast<int>(error), opening), where, error);
}

// The handle an open file holds.
HANDLE handle_of(const ByteFile::OpenFile& open) { return reinterpret_cast<HANDLE>(open.handle); }

// An OVERLAPPED that places a transfer at the 0-based offset.
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

// True when the handle is a directory's.
bool is_directory(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(handle, &info) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void check_position(FilePosition position) {
  if (position < 1) fail("Bad record number", location::kNumber, 0);
}

// Opens the existing file path with the given access, shared both ways so that
// the game may keep the file open while we use it; backup semantics open a
// folder too, so that it is reported as on Unix. A long path opens in its
// \\?\ form.
HANDLE open_handle(const std::filesystem::path& path, DWORD access) {
  return CreateFileW(openable_path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// Fails, before anything is opened, for a path that names a device (CON,
// COM1, \\.\...): opening one may wait on it, and reading it never ends.
void refuse_device_path(const std::filesystem::path& path) {
  if (is_device_path(path.native())) {
    fail(std::string(kNotAFileMessage) + " (a device)", location::kOpen, ERROR_BAD_DEV_TYPE);
  }
}

// Keeps the handle when it is a file's on disk; else closes it and fails: a
// folder as an access error, a device or a pipe as not a regular file.
void refuse_all_but_files(HANDLE handle) {
  if (is_directory(handle)) {
    CloseHandle(handle);
    fail(kAccessError, location::kOpen, ERROR_DIRECTORY);
  }
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    CloseHandle(handle);
    fail(std::string(kNotAFileMessage) + (type == FILE_TYPE_PIPE ? " (a pipe)" : " (a device)"),
         location::kOpen, ERROR_BAD_DEV_TYPE);
  }
}

// Reads stream to its end as bytes, at most limit + 1 of them.
TextFile read_stream(std::FILE* stream, std::size_t limit) {
  TextFile file;
  std::array<char, 64 * 1024> buffer{};
  while (file.text.size() <= limit) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stream);
    file.text.append(buffer.data(), got);
    if (got < buffer.size()) break;
  }
  if (std::ferror(stream) != 0) file.error = "read error";
  return file;
}

}  // namespace

TextFile read_text_file(const std::filesystem::path& path, std::size_t limit) {
  const auto cannot_open = [](int error) {
    return TextFile{"", std::string("cannot be opened: ") + std::strerror(error)};
  };
  if (is_console_input(path.native())) {
    std::FILE* console = _wfopen(L"CONIN$", L"rb");
    if (console == nullptr) return cannot_open(errno);
    TypedText typed = read_typed_text(console, limit);
    std::fclose(console);
    if (!typed.console) return {"", std::string(kNotAFileMessage) + " (a device)"};
    if (typed.failed) return {"", "read error"};
    return {std::move(typed.text), ""};
  }
  // A device is refused by its name: opening one may wait on it, and
  // reading it may never end.
  if (is_device_path(path.native())) return {"", std::string(kNotAFileMessage) + " (a device)"};
  std::FILE* stream = _wfopen(path.c_str(), L"rb");
  if (stream == nullptr) return cannot_open(errno);
  // What was opened is seen again: only a file on disk or a pipe is read.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    std::fclose(stream);
    return {"", std::string(kNotAFileMessage) + " (a device)"};
  }
  TextFile file = read_stream(stream, limit);
  std::fclose(stream);
  return file;
}

std::string_view file_error_message(int error, bool opening) {
  const auto code = static_cast<DWORD>(error);
  // A full directory when creating the file has no entry free for it.
  if (opening && (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)) {
    return "Too many files";
  }
  for (const ErrorMessage& entry : kErrorMessages) {
    if (entry.error == code) return entry.message;
  }
  return kAccessError;
}

void ByteFile::open_bytes(const std::filesystem::path& path, int number) {
  if (is_open(number)) fail("File already open", location::kOpen, 0);
  refuse_device_path(path);
  // Read-write first; when that is refused, write-only, then read-only. When
  // every mode is refused, the first refusal is the one reported.
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  bool read_only = false;
  for (const DWORD access : kOpenModes) {
    read_only = (access & GENERIC_WRITE) == 0;
    handle = open_handle(path, access);
    if (handle != INVALID_HANDLE_VALUE) break;
    const DWORD refusal = GetLastError();
    if (error == ERROR_SUCCESS) error = refusal;
    if (std::find(kFallBackErrors.begin(), kFallBackErrors.end(), refusal) ==
        kFallBackErrors.end()) {
      break;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) fail_error(error, true, location::kOpen);
  refuse_all_but_files(handle);
  open_[number] =
      OpenFile{reinterpret_cast<std::intptr_t>(handle), read_only ? static_cast<int>(error) : 0};
}

void ByteFile::open_read_only(const std::filesystem::path& path, int number) {
  if (is_open(number)) fail("File already open", location::kOpen, 0);
  refuse_device_path(path);
  const HANDLE handle = open_handle(path, GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE) fail_error(GetLastError(), true, location::kOpen);
  refuse_all_but_files(handle);
  open_[number] = OpenFile{reinterpret_cast<std::intptr_t>(handle), 0};
}

std::size_t ByteFile::read_block(int number, FilePosition position, std::uint8_t* buffer,
                                 std::size_t size) {
  check_position(position);
  OpenFile& open = file(number);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED overlapped = at_offset(static_cast<std::uint64_t>(position - 1) + done);
    const auto asked = static_cast<DWORD>(std::min(size - done, kMaxTransfer));
    DWORD got = 0;
    if (!ReadFile(handle_of(open), buffer + done, asked, &got, &overlapped)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      fail_error(error, false, location::kRead);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void ByteFile::write_block(int number, FilePosition position, const std::uint8_t* buffer,
                           std::size_t size) {
  check_position(position);
  OpenFile& open = file(number);
  const HANDLE handle = handle_of(open);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED overlapped = at_offset(static_cast<std::uint64_t>(position - 1) + done);
    const auto asked = static_cast<DWORD>(std::min(size - done, kMaxTransfer));
    DWORD put = 0;
    const bool ok = WriteFile(handle, buffer + done, asked, &put, &overlapped) != 0;
    if (!ok || put == 0) {
      // A file opened read-only reports why writing was refused at the open.
      DWORD error = ok ? ERROR_DISK_FULL : GetLastError();
      if (error == ERROR_ACCESS_DENIED && open.write_refusal != 0) {
        error = static_cast<DWORD>(open.write_refusal);
      }
      fail_error(error, false, location::kWrite);
    }
    done += put;
  }
}

ByteFile::LockTry ByteFile::try_lock(OpenFile& open, bool shared) {
  OVERLAPPED overlapped = at_offset(kLockOffset);
  const DWORD kind = shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK;
  if (LockFileEx(handle_of(open), kind | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &overlapped)) {
    return {LockTry::Outcome::kTaken};
  }
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
    return {LockTry::Outcome::kBusy, static_cast<int>(error)};
  }
  return {LockTry::Outcome::kNoLocks};
}

FilePosition ByteFile::size(int number) {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handle_of(file(number)), &length)) {
    fail_error(GetLastError(), false, location::kRead);
  }
  return static_cast<FilePosition>(length.QuadPart);
}

void ByteFile::truncate(int number, FilePosition length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFileInformationByHandle(handle_of(file(number)), FileEndOfFileInfo, &end, sizeof end)) {
    fail_error(GetLastError(), false, location::kWrite);
  }
}

void ByteFile::close_handle(OpenFile& open) {
  // Released at once, not whenever the system gets round to it after the close.
  if (open.locked) {
    OVERLAPPED overlapped = at_offset(kLockOffset);
    UnlockFileEx(handle_of(open), 0, 1, 0, &overlapped);
  }
  CloseHandle(handle_of(open));
}

void ByteFile::sync(int number) {
  if (FlushFileBuffers(handle_of(file(number)))) return;
  const DWORD error = GetLastError();
  // A handle without write access has written nothing; a device that cannot
  // be flushed (a console, a pipe) has nothing to lose.
  if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE ||
      error == ERROR_INVALID_FUNCTION) {
    return;
  }
  fail_error(error, false, location::kWrite);
}

}  // namespace tibrask
