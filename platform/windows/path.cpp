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

}  // namespace

std::wstring path_argument(std::wstring_view argument) {
  std::wstring path(argument);
  if (path.ends_with(L'"')) path.back() = L'\\';
  return path;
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
