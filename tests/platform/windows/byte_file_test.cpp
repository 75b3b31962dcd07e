// The byte file on Windows handles: offsets past 4 GiB, paths in any
// characters, and the errors that can be provoked here mapped onto their
// messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "platform/byte_file.hpp"
#include "platform/fatal_error.hpp"
#include "platform/host.hpp"
#include "tests/platform/byte_file_fixture.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

namespace fs = std::filesystem;

// A handle closed at the end of the scope.
struct ScopedHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~ScopedHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// A fresh folder with a byte file to open files in it; removed at the end
// with everything in it.
struct Scratch {
  fs::path dir;
  ByteFile files;

  Scratch() {
    std::random_device random;
    dir = fs::temp_directory_path() / ("tibrask-bytes-" + std::to_string(random()));
    fs::create_directory(dir);
  }
  ~Scratch() {
    files.close_all();
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path path(const char* name) const { return dir / name; }
  void write_file(const char* name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read_file(const char* name) const { return test::read_file_text(path(name)); }
  // Opens the file the way another program would, with its own sharing.
  HANDLE hold(const char* name, DWORD access, DWORD share) const {
    return CreateFileW(path(name).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  }
};

struct WindowsByteFileTest : ::testing::Test, Scratch {};

using test::failure_of;

// Positions past 4 GiB need the high half of the offset. The file is made
// sparse first, so that the gap costs no disk space.
TEST_F(WindowsByteFileTest, PositionsPastFourGibibytesReachTheirByte) {
  {
    ScopedHandle file{CreateFileW(path("big").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, 0, nullptr)};
    ASSERT_NE(file.handle, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    if (!DeviceIoControl(file.handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned,
                         nullptr)) {
      GTEST_SKIP() << "no sparse files here: the gap would take 5 GiB of disk";
    }
  }
  constexpr FilePosition kFar = (FilePosition{5} << 30) + 7;
  files.open_bytes(path("big"), 1);
  test::write_byte(files, 1, kFar, 'Q');
  EXPECT_EQ(fs::file_size(path("big")), static_cast<std::uintmax_t>(kFar));
  EXPECT_EQ(test::read_byte(files, 1, kFar), 'Q');
  EXPECT_EQ(test::read_byte(files, 1, kFar - (FilePosition{4} << 30)), 0);
  EXPECT_EQ(test::read_byte(files, 1, kFar + 1), 0);
}

// A path in any characters, beyond the BMP too, reaches the file system as
// it was typed.
TEST_F(WindowsByteFileTest, PathsInAnyCharactersOpenTheirFile) {
  // Ünï ☺ 😀.res
  const std::string name = "\xC3\x9Cn\xC3\xAF \xE2\x98\xBA \xF0\x9F\x98\x80.res";
  const fs::path utf8_path = path_from_utf8(path_to_utf8(dir) + "/" + name);
  EXPECT_EQ(utf8_path.filename().native(), L"\u00DCn\u00EF \u263A \U0001F600.res");
  EXPECT_EQ(path_to_utf8(utf8_path.filename()), name);
  std::ofstream(dir / L"\u00DCn\u00EF \u263A \U0001F600.res", std::ios::binary) << "ab";
  files.open_bytes(utf8_path, 1);
  EXPECT_EQ(test::read_byte(files, 1, 2), 'b');
  test::write_byte(files, 1, 3, 'x');
  files.close_all();
  EXPECT_EQ(fs::file_size(dir / L"\u00DCn\u00EF \u263A \U0001F600.res"), 3u);
}

// ---- Provoked errors -----------------------------------------------------

struct ErrorCase {
  const char* name;
  // Prepares the folder; returns a reason to skip, or "".
  std::function<std::string(Scratch&, ScopedHandle&)> prepare;
  // Opens (and perhaps reads or writes) the file; the message it fails with.
  std::function<void(Scratch&)> act;
  const char* message;
  bool open_after;      // whether file number 1 is still open afterwards
  const char* content;  // what the file holds afterwards; null when it need not exist
};

// Nothing to prepare.
std::string nothing(Scratch&, ScopedHandle&) { return ""; }

// Opens elma.res as file 1.
void open_it(Scratch& t) { t.files.open_bytes(t.path("elma.res"), 1); }

// Opens elma.res, checks it reads, and writes its first byte.
void open_read_and_write(Scratch& t) {
  t.files.open_bytes(t.path("elma.res"), 1);
  if (test::read_byte(t.files, 1, 1) != 'a') throw FatalError{"read failed", 0};
  test::write_byte(t.files, 1, 1, 'x');
}

// The file that the game holds as the case prepares it.
std::string held(Scratch& t, ScopedHandle& holder, DWORD access, DWORD share) {
  t.write_file("elma.res", "abcd");
  holder.handle = t.hold("elma.res", access, share);
  return holder.handle == INVALID_HANDLE_VALUE ? "cannot hold the file" : "";
}

const ErrorCase kErrorCases[] = {
    {"missing_folder", nothing,
     [](Scratch& t) { t.files.open_bytes(t.path("missing") / "elma.res", 1); }, "Path not found",
     false, nullptr},
    {"missing_file_never_created", nothing, open_it, "Path not found", false, nullptr},
    {"a_folder",
     [](Scratch& t, ScopedHandle&) {
       fs::create_directory(t.path("elma.res"));
       return std::string();
     },
     open_it, "Path/File access error", false, nullptr},
    // The game has the file open and shares it with nobody.
    {"held_exclusively",
     [](Scratch& t, ScopedHandle& h) { return held(t, h, GENERIC_READ | GENERIC_WRITE, 0); },
     open_it, "Permission denied", false, "abcd"},
    // The game writes the file and lets others only read it: it opens
    // read-only, reads, and the first write is refused.
    {"held_for_writing",
     [](Scratch& t, ScopedHandle& h) {
       return held(t, h, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
     },
     open_read_and_write, "Permission denied", true, "abcd"},
    {"read_only_attribute",
     [](Scratch& t, ScopedHandle&) {
       t.write_file("elma.res", "abcd");
       SetFileAttributesW(t.path("elma.res").c_str(), FILE_ATTRIBUTE_READONLY);
       ScopedHandle probe{t.hold("elma.res", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE)};
       // Under wine as root the attribute does not keep writers out.
       return probe.handle != INVALID_HANDLE_VALUE ? "the read-only attribute is not enforced here"
                                                   : "";
     },
     open_read_and_write, "Path/File access error", true, "abcd"},
    // wine shows the host's files on drive Z:, /dev/full among them: a
    // device, not a file on disk, refused when it opens.
    {"host_device",
     [](Scratch&, ScopedHandle&) {
       ScopedHandle probe{
           CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
       return std::string(probe.handle == INVALID_HANDLE_VALUE ? "no full device here" : "");
     },
     [](Scratch& t) { t.files.open_bytes(L"Z:\\dev\\full", 1); }, "Not a regular file (a device)",
     false, nullptr},
};

// A case prints as its name.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class ProvokedErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ProvokedErrors, AreReportedWithTheirMessage) {
  const ErrorCase& c = GetParam();
  Scratch t;
  {
    ScopedHandle holder;
    const std::string skip = c.prepare(t, holder);
    if (!skip.empty()) {
      GTEST_SKIP() << skip;
    }
    EXPECT_EQ(failure_of([&] { c.act(t); }), c.message);
    EXPECT_EQ(t.files.is_open(1), c.open_after);
    t.files.close_all();
  }
  if (c.content != nullptr) {
    EXPECT_EQ(t.read_file("elma.res"), c.content);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProvokedErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(WindowsByteFileTest, SyncingAFileOpenedReadOnlyIsNoFailure) {
  write_file("elma.res", "abcd");
  ScopedHandle holder{hold("elma.res", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ)};
  ASSERT_NE(holder.handle, INVALID_HANDLE_VALUE);
  files.open_bytes(path("elma.res"), 1);
  EXPECT_EQ(failure_of([&] { files.sync(1); }), "");
}

// A list file is read whole from a file on disk; a device named as one is
// refused by its name, before anything is opened.
TEST_F(WindowsByteFileTest, ATextFileIsReadAndADeviceRefusedByItsName) {
  write_file("names.txt", "07. Sky\r\n");
  const TextFile file = read_text_file(path("names.txt"), 100);
  EXPECT_EQ(file.error, "");
  EXPECT_EQ(file.text, "07. Sky\r\n");
  // More than the limit is read, so that the caller sees the file too long.
  EXPECT_GT(read_text_file(path("names.txt"), 3).text.size(), 3u);
  for (const wchar_t* device :
       {L"COM1", L"aux", L"NUL", L"lpt1.txt", L"\\\\.\\COM1", L"\\\\.\\pipe\\tibrask-none"}) {
    const TextFile refused = read_text_file(device, 100);
    EXPECT_EQ(refused.error, "Not a regular file (a device)") << path_to_utf8(device);
    EXPECT_EQ(refused.text, "");
  }
}

TEST(FileErrorMessage, HostErrorsMapOntoTheMessageTable) {
  struct Case {
    DWORD error;
    bool opening;
    const char* message;
  };
  const Case cases[] = {
      {ERROR_ACCESS_DENIED, true, "Path/File access error"},
      {ERROR_SHARING_VIOLATION, true, "Permission denied"},
      {ERROR_LOCK_VIOLATION, false, "Permission denied"},
      {ERROR_WRITE_PROTECT, true, "Permission denied"},
      {ERROR_DISK_FULL, false, "Disk full"},
      {ERROR_HANDLE_DISK_FULL, false, "Disk full"},
      {ERROR_DISK_FULL, true, "Too many files"},
      {ERROR_TOO_MANY_OPEN_FILES, true, "Too many files"},
      {ERROR_PATH_NOT_FOUND, true, "Path not found"},
      {ERROR_FILE_NOT_FOUND, true, "Path not found"},
      {ERROR_INVALID_NAME, true, "Path not found"},
      {ERROR_NOT_READY, true, "Disk not ready"},
      {ERROR_WRONG_DISK, true, "Disk-media error"},
      {ERROR_DEV_NOT_EXIST, true, "Device unavailable"},
      {ERROR_CRC, false, "Device I/O error"},
      {ERROR_WRITE_FAULT, false, "Device fault"},
      {ERROR_INVALID_HANDLE, false, "Path/File access error"},
      {ERROR_DIRECTORY, true, "Path/File access error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_error_message(static_cast<int>(c.error), c.opening), c.message)
        << "error " << c.error;
  }
}

}  // namespace
}  // namespace tibrask
