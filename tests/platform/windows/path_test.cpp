// How the Windows program reads its path arguments: a trailing quote is
// the backslash before it, device names are told apart from files, and a path whose full form
// reaches MAX_PATH opens in the \\?\ form. Plain text rules, tested on every system.
#include "platform/windows/path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tibrask {
namespace {

TEST(PathArgument, AFinalQuoteIsTheBackslashBeforeIt) {
  struct Case {
    const wchar_t* argument;
    const wchar_t* path;
  };
  const Case kCases[] = {
      {L"C:\\Games\\Pack\"", L"C:\\Games\\Pack\\"},  // typed "C:\Games\Pack\"
      {L"sp dir\"", L"sp dir\\"},
      {L"Z:\"", L"Z:\\"},  // typed "Z:\"
      {L"\"", L"\\"},
      {L"C:\\Games\\Pack\\", L"C:\\Games\\Pack\\"},  // typed "C:\Games\Pack\\"
      {L"C:\\Games\\elma.res", L"C:\\Games\\elma.res"},
      {L"a\"b", L"a\"b"},  // only a final quote is read so
      {L"", L""},
      // cmd keeps the blanks before "> names.txt" inside the open quotes.
      {L"My Levels\" ", L"My Levels\\"},
      {L"My Levels\" \t  ", L"My Levels\\"},
      {L"My Levels ", L"My Levels "},  // blanks without the quote stay
      {L"a\" b", L"a\" b"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(path_argument(c.argument), c.path)
        << testing::PrintToString(std::wstring(c.argument));
  }
}

// Device names open a device, never a file: refused before any open.
TEST(DevicePath, ReservedNamesAndTheDeviceNamespaceAreDevices) {
  struct Case {
    const wchar_t* path;
    bool device;
  };
  const Case kCases[] = {
      {L"CON", true},
      {L"con", true},
      {L"aux", true},
      {L"COM1", true},
      {L"lpt9", true},
      {L"NUL.txt", true},
      {L"C:\\Games\\nul", true},
      {L"sub/Com3 .res", true},
      {L"CONOUT$", true},
      // Superscript digits 1 to 3 are port numbers too: COM¹ is a device.
      {L"COM\u00B9", true},
      {L"com\u00B2", true},
      {L"COM\u00B3.txt", true},
      {L"LPT\u00B9", true},
      {L"C:\\Games\\lpt\u00B2", true},
      {L"Lpt\u00B3 .res", true},
      {L"COM\u2074", false},
      {L"COM\u00B9\u00B2", false},
      {L"COM\u00B9x", false},
      {L"\\\\.\\COM1", true},
      {L"\\\\.\\pipe\\x", true},
      {L"\\\\.\\C:", true},
      {L"\\\\.\\C:\\elma.res", false},
      {L"elma.res", false},
      {L"COM0", false},
      {L"COM10", false},
      {L"console", false},
      {L"CONx.res", false},
      {L"C:\\Games\\aux\\elma.res", false},
      {L"", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(is_device_path(c.path), c.device) << testing::PrintToString(std::wstring(c.path));
  }
}

// CON and CONIN$ are the console's input, read as device names are; the
// other devices are not.
TEST(DevicePath, ConAndConinAreTheConsolesInput) {
  struct Case {
    const wchar_t* path;
    bool console_input;
  };
  const Case kCases[] = {
      {L"CON", true},
      {L"con.txt", true},
      {L"C:\\Games\\Con .res", true},
      {L"conin$", true},
      {L"\\\\.\\CON", true},
      {L"CONOUT$", false},
      {L"NUL", false},
      {L"COM1", false},
      {L"console", false},
      {L"C:\\Games\\con\\elma.res", false},
      {L"", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(is_console_input(c.path), c.console_input)
        << testing::PrintToString(std::wstring(c.path));
  }
}

// A folder name of n characters, each of them ch.
std::wstring folder(std::size_t n, wchar_t ch = L'x') { return std::wstring(n, ch); }

TEST(LongPathForm, PathsFromMaxPathOnGetThePrefix) {
  // C:\ and a folder, so that the whole is exactly n characters long.
  const auto drive_path = [](std::size_t n) { return L"C:\\" + folder(n - 3); };
  const std::wstring deep = L"\\" + folder(130, L'a') + L"\\" + folder(130, L'b') + L"\\elma.res";
  struct Case {
    const char* what;
    std::wstring given;
    std::wstring full;
    std::wstring expected;
  };
  const Case kCases[] = {
      {"a short relative path stays as given", L"elma.res", L"C:\\Games\\elma.res", L"elma.res"},
      {"a short absolute path stays", L"C:\\Games\\elma.res", L"C:\\Games\\elma.res",
       L"C:\\Games\\elma.res"},
      {"drive-relative Z: stays as given", L"Z:", L"Z:\\home\\games", L"Z:"},
      {"drive-relative Z:name stays as given", L"Z:elma.res", L"Z:\\home\\games\\elma.res",
       L"Z:elma.res"},
      {"259 characters stay", drive_path(259), drive_path(259), drive_path(259)},
      {"260 characters get the prefix", drive_path(260), drive_path(260),
       L"\\\\?\\" + drive_path(260)},
      {"a long absolute path", L"C:" + deep, L"C:" + deep, L"\\\\?\\C:" + deep},
      {"a long relative path opens in its full form", L"elma.res", L"C:" + deep,
       L"\\\\?\\C:" + deep},
      {"a long drive-relative path opens in its full form", L"Z:elma.res", L"Z:" + deep,
       L"\\\\?\\Z:" + deep},
      {"a long UNC path", L"\\\\server\\share" + deep, L"\\\\server\\share" + deep,
       L"\\\\?\\UNC\\server\\share" + deep},
      {"slashes become backslashes behind the prefix", L"C:/" + folder(140) + L"/" + folder(140),
       L"C:/" + folder(140) + L"/" + folder(140),
       L"\\\\?\\C:\\" + folder(140) + L"\\" + folder(140)},
      {"a prefixed path stays", L"\\\\?\\C:" + deep, L"\\\\?\\C:" + deep, L"\\\\?\\C:" + deep},
      {"a device path stays", L"\\\\.\\C:" + deep, L"\\\\.\\C:" + deep, L"\\\\.\\C:" + deep},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(long_path_form(c.given, c.full), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tibrask
