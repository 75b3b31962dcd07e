// Paths as the system sees them, on every system: what a path names, and
// a path far longer than the old MAX_PATH of 260 characters, seen and
// opened like any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/byte_file.hpp"
#include "platform/host.hpp"
#include "tests/platform/byte_file_fixture.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

using test::TempDir;
using Type = PathStatus::Type;

TEST(PathStatus, TellsFilesFoldersAndNamesThatAreNotThere) {
  TempDir dir;
  test::write_file_text(dir.file("file"), "x");
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    const char* name;
    Type type;
  };
  const Case kCases[] = {
      {"file", Type::kFile},
      {"folder", Type::kDirectory},
      {"folder/", Type::kDirectory},
      {"missing", Type::kMissing},
      {"missing/below", Type::kMissing},
      {"file/below", Type::kMissing},  // beneath a file there is nothing
  };
  for (const Case& c : kCases) {
    const PathStatus status = path_status(path_from_utf8(dir.file(c.name)));
    EXPECT_EQ(status.type, c.type) << c.name << ": " << status.error;
    EXPECT_EQ(status.error, "") << c.name;
  }
}

TEST(PathStatus, APathOfOver300CharactersIsSeenAndOpens) {
  TempDir dir;
  std::filesystem::path path = path_from_utf8(dir.path());
  for (char letter : {'a', 'b', 'c', 'd', 'e', 'f'}) {
    path /= std::string(60, letter);
    ASSERT_TRUE(std::filesystem::create_directory(openable_path(path))) << path_to_utf8(path);
  }
  const std::filesystem::path file = path / "elma.res";
  ASSERT_GT(path_to_utf8(file).size(), 360u);
  EXPECT_EQ(path_status(path).type, Type::kDirectory);
  EXPECT_EQ(path_status(file).type, Type::kMissing);

  std::ofstream(openable_path(file), std::ios::binary) << 'P';
  EXPECT_EQ(path_status(file).type, Type::kFile);
  ByteFile files;
  files.open_bytes(file, 1);
  EXPECT_EQ(test::read_byte(files, 1, 1), 'P');
  test::write_byte(files, 1, 1, 'Q');
  files.close_all();
  files.open_read_only(file, 1);
  EXPECT_EQ(test::read_byte(files, 1, 1), 'Q');
  files.close_all();
}

}  // namespace
}  // namespace tibrask
