// The command line, paths and the standard streams on Windows: arguments
// from the wide command line (split by command_line.*), so that a path in
// any characters survives, turned into UTF-8; paths are wide, examined and opened through Win32 in
// the form that works whatever their length; the streams pass bytes without
// CRLF translation.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "platform/host.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/host.hpp"
#include "platform/windows/path.hpp"
#include "platform/windows/stop.hpp"
#include "platform/windows/typed_text.hpp"
#include "platform/windows/wide_text.hpp"

namespace tibrask {
namespace {

// GetLastError codes that mean the path names nothing: a missing file or
// folder, a name no file can have, a drive or share that is not there.
constexpr auto kMissingErrors = std::to_array<DWORD>({
    ERROR_FILE_NOT_FOUND,
    ERROR_PATH_NOT_FOUND,
    ERROR_INVALID_NAME,
    ERROR_BAD_PATHNAME,
    ERROR_INVALID_DRIVE,
    ERROR_BAD_NETPATH,
    ERROR_BAD_NET_NAME,
    ERROR_DIRECTORY,
});

struct StatusMessage {
  DWORD error;
  const char* message;
};
// The messages for the other refusals, as Unix words them.
constexpr auto kStatusMessages = std::to_array<StatusMessage>({
    {ERROR_ACCESS_DENIED, "Permission denied"},
    {ERROR_NOT_READY, "No medium found"},
    {ERROR_NO_MEDIA_IN_DRIVE, "No medium found"},
    {ERROR_FILENAME_EXCED_RANGE, "File name too long"},
});

// The message for a refusal to give a path's status.
std::string status_message(DWORD error) {
  for (const StatusMessage& entry : kStatusMessages) {
    if (entry.error == error) return entry.message;
  }
  return system_message(error);
}

// Points stream, which has no handle, at the null device. A stream that
// keeps its descriptor number is reopened; one whose number is gone (msvcrt
// marks it -2, and its freopen then refuses the stream) gets the null device
// put at its standard number and takes that number back.
bool reopen_on_null_device(std::FILE* stream, int number, const char* mode) {
#ifndef _UCRT
  if (_fileno(stream) < 0) {
    const int null_descriptor = _open("NUL", _O_RDWR | _O_BINARY);
    if (null_descriptor < 0) return false;
    const bool placed = null_descriptor == number || _dup2(null_descriptor, number) == 0;
    if (null_descriptor != number) _close(null_descriptor);
    if (!placed) return false;
    stream->_file = number;
    std::clearerr(stream);
    return true;
  }
#endif
  return std::freopen("NUL", mode, stream) != nullptr;
}

}  // namespace

std::string system_message(unsigned long error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length != 0 && text != nullptr ? std::wstring(text, length) : L"";
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  if (words.empty()) return "Windows error " + std::to_string(error);
  return utf8_of(words);
}

std::vector<std::string> utf8_arguments(int /*argc*/, char** /*argv*/) {
  // The narrow argv holds the arguments in the ANSI code page, which loses
  // every character outside it; the wide command line keeps them all.
  const std::vector<std::wstring> wide = split_command_line(GetCommandLineW());
  std::vector<std::string> arguments;
  for (std::size_t i = 1; i < wide.size(); ++i) arguments.push_back(utf8_of(wide[i]));
  return arguments;
}

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(wide_of(text));
}

std::string path_to_utf8(const std::filesystem::path& path) { return utf8_of(path.native()); }

std::filesystem::path path_from_argument(std::string_view text) {
  return std::filesystem::path(path_argument(wide_of(text)));
}

bool is_system_help_option(std::string_view argument) {
  return argument == "/?" || argument == "-?";
}

bool has_system_help_option() { return true; }

std::string_view console_word() { return "console"; }

PathStatus path_status(const std::filesystem::path& path) {
  // A device is there, but is no file; it is never opened to see what it is.
  if (is_device_path(path.native())) return {PathStatus::Type::kOther, "a device"};
  const std::filesystem::path examined = openable_path(path);
  const DWORD attributes = GetFileAttributesW(examined.c_str());
  const DWORD error = GetLastError();
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return {folder ? PathStatus::Type::kDirectory : PathStatus::Type::kFile, ""};
  }
  if (std::find(kMissingErrors.begin(), kMissingErrors.end(), error) != kMissingErrors.end()) {
    return {PathStatus::Type::kMissing, ""};
  }
  // A file in use by the system (a page file) is there; opening it says why not.
  if (error == ERROR_SHARING_VIOLATION) return {PathStatus::Type::kFile, ""};
  return {PathStatus::Type::kError, status_message(error)};
}

std::filesystem::path openable_path(const std::filesystem::path& path) {
  const std::wstring& given = path.native();
  const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return std::filesystem::path(long_path_form(given, full));
}

void open_closed_standard_streams() {
  // The system's standard handles first, then the C runtime's streams,
  // which a process started without them has no descriptor for.
  constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (const DWORD which : kStandardHandles) {
    const HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    const HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
    if (null_device == INVALID_HANDLE_VALUE || !SetStdHandle(which, null_device)) ExitProcess(1);
  }
  struct Stream {
    std::FILE* stream;
    const char* mode;
  };
  const Stream streams[] = {{stdin, "rb"}, {stdout, "wb"}, {stderr, "wb"}};
  for (int number = 0; number < 3; ++number) {
    const Stream& entry = streams[number];
    const int descriptor = _fileno(entry.stream);
    if (descriptor >= 0 && _get_osfhandle(descriptor) != -1 && _get_osfhandle(descriptor) != -2) {
      continue;
    }
    if (!reopen_on_null_device(entry.stream, number, entry.mode)) ExitProcess(1);
  }
}

TypedText read_typed_text(std::FILE* in, std::size_t limit) {
  const int descriptor = _fileno(in);
  if (descriptor < 0) return {};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return {};
  TypedText typed{true, "", false};
  std::wstring characters;
  wchar_t buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadConsoleW(handle, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr)) {
      typed.failed = true;
      errno = EIO;
      break;
    }
    if (got == 0) break;
    characters.append(buffer, got);
    if (const std::size_t end = typed_text_end(characters); end != std::wstring::npos) {
      characters.resize(end);
      break;
    }
    // Each character is at least one byte of UTF-8.
    if (characters.size() > limit) break;
  }
  typed.text = utf8_of(characters);
  return typed;
}

void use_binary_stdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

// The console of this window, opened by name: CONOUT$ or CONIN$, whatever
// the standard handles were redirected to. Null when there is none.
HANDLE open_console(const wchar_t* name) {
  const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Waits for a key pressed on the console input, or a control event.
void wait_for_key(HANDLE input) {
  FlushConsoleInputBuffer(input);
  // A control event (Ctrl+C, Ctrl+Break, the window closed) ends the wait too.
  const HANDLE wake = stop_wake_event();
  const HANDLE waits[2] = {input, wake};
  for (;;) {
    const DWORD woken = WaitForMultipleObjects(wake != nullptr ? 2 : 1, waits, FALSE, INFINITE);
    if (woken != WAIT_OBJECT_0) return;
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &record, 1, &got)) return;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace

// The console closes with the program when no other process is attached to
// it (no cmd or PowerShell that started it). Only then, and only when the
// text is in that window (standard error not redirected), is the key asked
// for; the question goes to the window itself, never into a redirected
// stream, where it would spoil the list of renames.
void hold_window_for_reading() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) return;
  const HANDLE output = open_console(L"CONOUT$");
  const HANDLE input = open_console(L"CONIN$");
  if (output != nullptr && input != nullptr) {
    constexpr std::wstring_view kQuestion = L"Press any key to close this window.";
    DWORD written = 0;
    WriteConsoleW(output, kQuestion.data(), static_cast<DWORD>(kQuestion.size()), &written,
                  nullptr);
    wait_for_key(input);
  }
  if (output != nullptr) CloseHandle(output);
  if (input != nullptr) CloseHandle(input);
}

}  // namespace tibrask
