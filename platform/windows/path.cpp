#include "platform/windows/path.hpp"

#include <algorithm>

namespace tibrask {
namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kNtPrefix = L"\\??\\";

// True for the letter of a drive.
bool is_drive_letter(wchar_t ch) {
  return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z');
}

// True for "C:\...": a full path on a drive.
bool is_drive_absolute(std::wstring_view path) {
  return path.size() >= 3 && is_drive_letter(path[0]) && path[1] == L':' && path[2] == L'\\';
}

// True for "\\server\share...".
bool is_unc(std::wstring_view path) { return path.starts_with(L"\\\\"); }

// The last part of the path, less an extension and trailing blanks or dots,
// in upper case: the name a device is known by.
std::wstring device_name(std::wstring_view path) {
  const std::size_t slash = path.find_last_of(L"\\/:");
  std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.remove_suffix(1);
  std::wstring upper;
  for (const wchar_t ch : name) upper += (ch >= L'a' && ch <= L'z') ? ch - L'a' + L'A' : ch;
  return upper;
}

}  // namespace

std::wstring path_argument(std::wstring_view argument) {
  std::wstring path(argument);
  const std::size_t last = path.find_last_not_of(L" \t");
  if (last != std::wstring::npos && path[last] == L'"') {
    path.resize(last + 1);
    path.back() = L'\\';
  }
  return path;
}

bool is_device_path(std::wstring_view path) {
  if (path.starts_with(kDevicePrefix)) {
    const std::wstring_view rest = path.substr(kDevicePrefix.size());
    return !(rest.size() >= 3 && is_drive_letter(rest[0]) && rest[1] == L':' &&
             (rest[2] == L'\\' || rest[2] == L'/'));
  }
  const std::wstring upper = device_name(path);
  for (const std::wstring_view reserved : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (upper == reserved) return true;
  }
  if (upper.size() != 4 || !(upper.starts_with(L"COM") || upper.starts_with(L"LPT"))) return false;
  // Windows takes the superscript digits 1 to 3 for port numbers as well.
  const wchar_t port = upper[3];
  return (port >= L'1' && port <= L'9') || port == L'\u00B9' || port == L'\u00B2' ||
         port == L'\u00B3';
}

bool is_console_input(std::wstring_view path) {
  if (!is_device_path(path)) return false;
  const std::wstring name = device_name(path);
  return name == L"CON" || name == L"CONIN$";
}

std::wstring long_path_form(std::wstring_view given, std::wstring_view full) {
  // The prefixed forms are taken as they are by the system, never parsed.
  for (const std::wstring_view prefix : {kLongPrefix, kDevicePrefix, kNtPrefix}) {
    if (given.starts_with(prefix)) return std::wstring(given);
  }
  if (full.size() < kMaxPath) return std::wstring(given);
  // After the prefix nothing is parsed: every separator must be a backslash.
  std::wstring path(full);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (is_drive_absolute(path)) return std::wstring(kLongPrefix) + path;
  if (is_unc(path)) return std::wstring(kLongUncPrefix) + path.substr(2);
  return std::wstring(given);
}

}  // namespace tibrask
