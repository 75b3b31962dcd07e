// The Windows command line and paths: the program's own arguments from the
// wide command line, UTF-8 to paths and back for any character, and paths
// relative to a drive's current folder seen and opened from there; a
// standard handle the program starts without is the null device.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "platform/windows/command_line.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

// The test program's own arguments come back without its name, as UTF-8.
TEST(Utf8Arguments, LeaveOutTheProgramName) {
  const std::vector<std::string> arguments = utf8_arguments(0, nullptr);
  const std::vector<std::wstring> wide = split_command_line(GetCommandLineW());
  ASSERT_EQ(arguments.size() + 1, wide.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    EXPECT_EQ(path_from_utf8(arguments[i]).native(), wide[i + 1]);
  }
}

TEST(Utf8Paths, EveryCharacterSurvivesTheRoundTrip) {
  struct Case {
    const char* utf8;
    const wchar_t* wide;
  };
  const Case cases[] = {
      {"elma.res", L"elma.res"},
      {"C:\\Spiele\\\xC3\x9C"
       "ber\\elma.res",
       L"C:\\Spiele\\\u00DCber\\elma.res"},
      {"\xE2\x98\xBA \xE2\x95\x94", L"\u263A \u2554"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},
      {"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_from_utf8(c.utf8).native(), c.wide) << c.utf8;
    EXPECT_EQ(path_to_utf8(std::filesystem::path(c.wide)), c.utf8) << c.utf8;
  }
}

// The current folder, for one test: set to folder, and back at the end.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder)
      : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolder() { std::filesystem::current_path(before_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path before_;
};

// "C:", the drive of the current folder.
std::wstring current_drive() { return std::filesystem::current_path().native().substr(0, 2); }

TEST(PathStatus, DriveRelativePathsAreSeenFromTheDrivesCurrentFolder) {
  test::TempDir dir;
  test::write_file_text(dir.file("elma.res"), "x");
  std::filesystem::create_directory(dir.file("game"));
  const CurrentFolder here(path_from_utf8(dir.path()));
  const std::wstring drive = current_drive();
  struct Case {
    std::wstring path;
    PathStatus::Type type;
  };
  const Case kCases[] = {
      {drive, PathStatus::Type::kDirectory},
      {drive + L"elma.res", PathStatus::Type::kFile},
      {drive + L"game", PathStatus::Type::kDirectory},
      {drive + L"missing", PathStatus::Type::kMissing},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(path_status(c.path).type, c.type) << path_to_utf8(c.path);
  }
}

// A device name is a device, never taken for a file, wherever it stands.
TEST(PathStatus, ADeviceNameIsADevice) {
  for (const wchar_t* path : {L"CON", L"C:\\Games\\nul.txt", L"\\\\.\\COM1"}) {
    const PathStatus status = path_status(path);
    EXPECT_EQ(status.type, PathStatus::Type::kOther) << path_to_utf8(path);
    EXPECT_EQ(status.error, "a device") << path_to_utf8(path);
  }
}

// Paths open in the \\?\ form once their full form, from the current folder,
// is MAX_PATH long; relative and drive-relative ones are made full first.
TEST(OpenablePath, ALongPathGetsItsFullFormWithThePrefix) {
  test::TempDir dir;
  const CurrentFolder here(path_from_utf8(dir.path()));
  const std::wstring folder = std::filesystem::current_path().native();
  const std::wstring deep = std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b');
  struct Case {
    std::wstring given;
    std::wstring opened;
  };
  const Case kCases[] = {
      {L"elma.res", L"elma.res"},
      {current_drive() + L"elma.res", current_drive() + L"elma.res"},
      {deep, L"\\\\?\\" + folder + L"\\" + deep},
      {current_drive() + deep, L"\\\\?\\" + folder + L"\\" + deep},
      {L"x\\..\\" + deep, L"\\\\?\\" + folder + L"\\" + deep},  // made full, ".." too
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(openable_path(c.given).native(), c.opened) << path_to_utf8(c.given);
  }
}

// The environment variable that makes this test binary, started again by
// the test below, act as the program started without standard handles.
constexpr wchar_t kNoHandlesChild[] = L"TIBRASK_TEST_NO_STANDARD_HANDLES";

// Started by a parent (a GUI program, a service) without standard input or
// output handles, the program has both on the null device: reading finds
// the end at once and writing succeeds. Before, msvcrt refused to reopen
// such a stream and the program ended with status 1 and no word.
TEST(OpenClosedStandardStreams, AMissingHandleBecomesTheNullDevice) {
  if (GetEnvironmentVariableW(kNoHandlesChild, nullptr, 0) != 0) {
    open_closed_standard_streams();
    char byte = 0;
    const bool read_end = std::fread(&byte, 1, 1, stdin) == 0 && std::feof(stdin) != 0 &&
                          std::ferror(stdin) == 0;
    const bool written = std::fwrite("x\n", 1, 2, stdout) == 2 && std::fflush(stdout) == 0;
    ExitProcess(read_end && written ? 0 : 1);
  }
  wchar_t self[MAX_PATH];
  ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring line =
      L"\"" + std::wstring(self) +
      L"\" --gtest_filter=OpenClosedStandardStreams.AMissingHandleBecomesTheNullDevice";
  ASSERT_TRUE(SetEnvironmentVariableW(kNoHandlesChild, L"1"));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // input and output null, error too
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                                      DETACHED_PROCESS, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(kNoHandlesChild, nullptr);
  ASSERT_TRUE(started) << GetLastError();
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 99;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_EQ(status, 0u);
}

}  // namespace
}  // namespace tibrask
