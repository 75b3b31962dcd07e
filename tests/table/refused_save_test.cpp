// The save refused part-way: on a file the user may not write, and under a
// file-size limit that stops it inside any field. Either way the file ends
// exactly as it was. Needs processes of their own (an ordinary user, a
// limit), so it is Unix only.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "platform/fatal_error.hpp"
#include "table/load_save.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/round_trip.hpp"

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
  LevelNameTable table = load_names_read_only(files, path, base, test::kTestLockWait);
  table.set_name(1, "Changed");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // so that nobody may enter

  const auto [code, message] = test::in_child([&](int out) {
    if (!test::become_ordinary_user()) return test::kChildCannotDropRoot;
    ByteFile child_files;
    LevelNameTable expected = load_names_read_only(child_files, path, base, test::kTestLockWait);
    try {
      save_names(child_files, path, table, base, expected, test::kTestLockWait);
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

// A write refused half-way through the first, a middle or the last field,
// in a file that holds the whole table and in one that ends inside it: the
// fields written before are put back, the torn one too, and a file that
// grew is cut back, so the file keeps every byte and its length.
TEST(LoadSaveRollback, AWriteRefusedPartWayLeavesTheFileAsItWas) {
  struct Refused {
    const char* what;
    int entry;  // the field whose write the limit stops half-way
  };
  const Refused kRefused[] = {{"first field", 1}, {"middle field", 28}, {"last field", 55}};
  SampleOptions whole;
  const FilePosition base = whole.marker_position + kBaseOffset;
  // The first byte of entry k's field, 0-based.
  const auto field_start = [&](int entry) { return base - 1 + field_spec(entry).offset; };
  struct Length {
    const char* what;
    std::int64_t size;  // 0: the whole table and a tail
  };
  const Length kLengths[] = {
      {"holding the whole table", 0},
      {"ending inside field 28", field_start(28) + 3},
  };
  for (const Length& length : kLengths) {
    for (const Refused& refused : kRefused) {
      SCOPED_TRACE(std::string(length.what) + ", " + refused.what);
      const test::TempDir dir;
      const std::string path = dir.file("elma.res");
      SampleOptions options = whole;
      options.size = length.size;
      const std::vector<std::uint8_t> bytes = make_sample(options);
      test::write_file_bytes(path, bytes);
      // Every field renamed, so every write changes bytes.
      ByteFile files;
      const LevelNameTable loaded = load_names_read_only(files, path, base, test::kTestLockWait);
      LevelNameTable table = loaded;
      for (int k = 1; k <= kEntryCount; ++k) table.set_name(k, "N");
      const auto limit =
          static_cast<rlim_t>(field_start(refused.entry) + field_spec(refused.entry).width / 2);

      const auto [code, outcome] = test::in_child([&](int out) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit fsize{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &fsize) != 0) return kChildOtherFailure;
        ByteFile child_files;
        LevelNameTable expected = loaded;
        std::string message = "saved";
        try {
          save_names(child_files, path, table, base, expected, test::kTestLockWait);
        } catch (const FatalError& error) {
          message = error.message;
        }
        if (!(expected == loaded)) message += ", and the file is taken to hold something else";
        return test::send_text(out, message) ? kChildFailedAsExpected : kChildOtherFailure;
      });
      EXPECT_EQ(code, kChildFailedAsExpected);
      EXPECT_EQ(outcome, "Disk full");
      const auto after = test::read_file_bytes(path);
      ASSERT_TRUE(after);
      EXPECT_EQ(after->size(), bytes.size());
      EXPECT_TRUE(*after == bytes) << "a byte changed";
    }
  }
}

}  // namespace
}  // namespace tibrask
