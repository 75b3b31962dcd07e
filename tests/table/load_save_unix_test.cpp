// The save on a file the user may not write: it fails before any byte
// changes. Needs a process of an ordinary user, so it is Unix only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fatal_error.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

// Exit codes of the child.
constexpr int kChildFailedAsExpected = 0;
constexpr int kChildOtherFailure = 1;
constexpr int kChildSaved = 3;

TEST(LoadSaveReadOnly, SaveFailsBeforeAnyByteChanges) {
  const test::TempDir dir;
  const std::string path = dir.file("elma.res");
  SampleOptions options;
  const std::vector<std::uint8_t> bytes = make_sample(options);
  test::write_file_bytes(path, bytes);
  const FilePosition base = options.marker_position + kBaseOffset;
  ByteFile files;
  LevelNameTable table = load_names(files, path, base);
  table.set_name(1, "Changed");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // so that nobody may enter

  const auto [code, message] = test::in_child([&](int out) {
    if (!test::become_ordinary_user()) return test::kChildCannotDropRoot;
    ByteFile child_files;
    try {
      save_names(child_files, path, table, base);
    } catch (const FatalError& error) {
      return test::send_text(out, error.message) ? kChildFailedAsExpected : kChildOtherFailure;
    }
    return kChildSaved;
  });
  if (code == test::kChildCannotDropRoot) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(code, kChildFailedAsExpected);
  EXPECT_EQ(message, "Path/File access error");
  EXPECT_TRUE(test::read_file_bytes(path) == bytes) << "a byte changed";
}

}  // namespace
}  // namespace tibrask
