// The byte file on every system: a missing file never created, reads past
// the end, growth past the end, the locks, the scoped open, and misuse
// reported.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/byte_file.hpp"
#include "tests/platform/byte_file_fixture.hpp"

namespace tibrask {
namespace {

namespace fs = std::filesystem;
using test::ByteFileTest;
using test::failure_of;

TEST_F(ByteFileTest, AMissingFileIsPathNotFoundAndNeverCreated) {
  EXPECT_EQ(failure_of([&] { files.open_bytes(path("elma.res"), 1); }), "Path not found");
  EXPECT_FALSE(files.is_open(1));
  EXPECT_FALSE(fs::exists(path("elma.res")));
  write_file("elma.res", "abc");
  files.open_bytes(path("elma.res"), 1);
  EXPECT_EQ(test::read_byte(files, 1, 3), 'c');
}

// A read-only open reads the file, refuses writes through it, and neither
// creates a missing file nor opens a folder.
TEST_F(ByteFileTest, AReadOnlyOpenNeverCreatesOrChangesTheFile) {
  EXPECT_EQ(failure_of([&] { files.open_read_only(path("elma.res"), 1); }), "Path not found");
  EXPECT_FALSE(files.is_open(1));
  EXPECT_FALSE(fs::exists(path("elma.res")));

  write_file("elma.res", "abc");
  files.open_read_only(path("elma.res"), 1);
  EXPECT_EQ(test::read_byte(files, 1, 3), 'c');
  EXPECT_EQ(test::read_byte(files, 1, 4), 0);
  EXPECT_NE(failure_of([&] { test::write_byte(files, 1, 1, 'X'); }), "");
  EXPECT_EQ(failure_of([&] { files.open_read_only(path("elma.res"), 1); }), "File already open");
  files.close_all();
  EXPECT_EQ(read_file("elma.res"), "abc");

  fs::create_directory(path("folder"));
  EXPECT_EQ(failure_of([&] { files.open_read_only(path("folder"), 1); }), "Path/File access error");
  EXPECT_FALSE(files.is_open(1));
}

TEST_F(ByteFileTest, ReadingPastTheEndFindsNoBytes) {
  write_file("f", "AB");
  files.open_bytes(path("f"), 1);
  EXPECT_EQ(test::read_byte(files, 1, 2), 'B');
  EXPECT_EQ(test::read_byte(files, 1, 3), 0);
  EXPECT_EQ(test::read_byte(files, 1, 1000), 0);
  EXPECT_EQ(test::read_byte(files, 1, 1), 'A');

  std::uint8_t block[4] = {9, 9, 9, 9};
  EXPECT_EQ(files.read_block(1, 2, block, 4), 1u);
  EXPECT_EQ(block[0], 'B');
}

TEST_F(ByteFileTest, WritesLandAtTheirPositionsAndGrowTheFile) {
  write_file("f", "abcd");
  files.open_bytes(path("f"), 1);
  test::write_byte(files, 1, 2, 'X');
  test::write_byte(files, 1, 5, 'E');  // size + 1: one byte longer
  EXPECT_EQ(read_file("f"), "aXcdE");
  test::write_byte(files, 1, 8, 'Z');  // further past the end: a gap of zeros
  EXPECT_EQ(read_file("f"), std::string("aXcdE\0\0Z", 8));
  const std::uint8_t block[3] = {'1', '2', '3'};
  files.write_block(1, 3, block, 3);
  files.sync(1);
  EXPECT_EQ(read_file("f"), std::string("aX123\0\0Z", 8));
}

TEST_F(ByteFileTest, TheLengthIsReadAndCutBack) {
  write_file("f", "abcdef");
  files.open_bytes(path("f"), 1);
  EXPECT_EQ(files.size(1), 6);
  test::write_byte(files, 1, 9, 'x');
  EXPECT_EQ(files.size(1), 9);
  files.truncate(1, 3);
  EXPECT_EQ(files.size(1), 3);
  files.close_all();
  EXPECT_EQ(read_file("f"), "abc");
}

// The lock keeps out other runs that ask for it, for as long as it is held
// (two byte files here stand for two runs), but not readers and writers
// that do not ask: those are what the save's check of the bytes is for.
TEST_F(ByteFileTest, TheLockKeepsOutOnlyThoseWhoAskForIt) {
  using std::chrono::milliseconds;
  constexpr milliseconds kWait{60};
  write_file("f", "abcd");
  files.open_bytes(path("f"), 1);
  files.lock(1, kWait);

  ByteFile other;
  other.open_bytes(path("f"), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of([&] { other.lock(1, kWait); }), kFileLockedMessage);
  EXPECT_GE(std::chrono::steady_clock::now() - start, kWait);
  EXPECT_TRUE(other.is_open(1));
  EXPECT_EQ(test::read_byte(other, 1, 2), 'b');
  test::write_byte(other, 1, 2, 'B');
  EXPECT_EQ(test::read_byte(files, 1, 2), 'B');

  // Closing the file gives the lock up.
  files.close_all();
  other.close_all();
  other.open_bytes(path("f"), 1);
  EXPECT_EQ(failure_of([&] { other.lock(1, kWait); }), "");
  files.open_bytes(path("f"), 1);
  EXPECT_EQ(failure_of([&] { files.lock(1, milliseconds(0)); }), kFileLockedMessage);
  other.close_all();
  EXPECT_EQ(failure_of([&] { files.lock(1, milliseconds(0)); }), "");
}

// Shared locks, as readers take them: two readers hold theirs together; a
// writer's exclusive lock keeps readers out and is kept out by them.
TEST_F(ByteFileTest, SharedLocksKeepOutOnlyTheExclusiveOne) {
  using std::chrono::milliseconds;
  write_file("f", "abcd");
  ByteFile reader;
  ByteFile second_reader;
  ByteFile writer;
  reader.open_read_only(path("f"), 1);
  second_reader.open_read_only(path("f"), 1);
  writer.open_bytes(path("f"), 1);

  EXPECT_EQ(failure_of([&] { reader.lock_shared(1, milliseconds(0)); }), "");
  EXPECT_EQ(failure_of([&] { second_reader.lock_shared(1, milliseconds(0)); }), "");
  EXPECT_EQ(failure_of([&] { writer.lock(1, milliseconds(0)); }), kFileLockedMessage);
  reader.close(1);
  EXPECT_EQ(failure_of([&] { writer.lock(1, milliseconds(0)); }), kFileLockedMessage);
  second_reader.close(1);
  EXPECT_EQ(failure_of([&] { writer.lock(1, milliseconds(0)); }), "");

  reader.open_read_only(path("f"), 1);
  EXPECT_EQ(failure_of([&] { reader.lock_shared(1, milliseconds(30)); }), kFileLockedMessage);
  writer.close(1);
  EXPECT_EQ(failure_of([&] { reader.lock_shared(1, milliseconds(0)); }), "");
}

// A scoped open closes its number when it goes, after a failure too, and
// only that number; kept open, the number outlives it.
TEST_F(ByteFileTest, AScopedOpenClosesItsNumberOnEveryWayOut) {
  using std::chrono::milliseconds;
  write_file("f", "abcd");
  files.open_read_only(path("f"), 2);
  {
    const ScopedOpen opened = ScopedOpen::read_only(files, path("f"), 1);
    EXPECT_EQ(test::read_byte(files, 1, 1), 'a');
  }
  EXPECT_FALSE(files.is_open(1));
  EXPECT_TRUE(files.is_open(2));

  // The lock is refused: the open is undone.
  ByteFile holder;
  const ScopedOpen held = ScopedOpen::locked_for_writing(holder, path("f"), 1, milliseconds(0));
  EXPECT_EQ(failure_of([&] {
              const ScopedOpen opened =
                  ScopedOpen::locked_for_writing(files, path("f"), 1, milliseconds(0));
            }),
            kFileLockedMessage);
  EXPECT_FALSE(files.is_open(1));

  // A failure while it is open closes it as well.
  EXPECT_EQ(failure_of([&] {
              const ScopedOpen opened = ScopedOpen::read_only(files, path("f"), 1);
              test::read_byte(files, 1, 0);
            }),
            "Bad record number");
  EXPECT_FALSE(files.is_open(1));

  {
    ScopedOpen opened = ScopedOpen::read_only(files, path("f"), 1);
    opened.keep_open();
  }
  EXPECT_TRUE(files.is_open(1));
  EXPECT_EQ(
      failure_of([&] { const ScopedOpen opened = ScopedOpen::read_only(files, path("f"), 3); }),
      "");
  EXPECT_EQ(
      failure_of([&] { const ScopedOpen opened = ScopedOpen::read_only(files, "missing", 3); }),
      "Path not found");
  EXPECT_FALSE(files.is_open(3));
}

TEST_F(ByteFileTest, MisuseIsReportedWithItsMessage) {
  write_file("f", "abcd");
  files.open_bytes(path("f"), 1);
  EXPECT_EQ(failure_of([&] { test::read_byte(files, 1, 0); }), "Bad record number");
  EXPECT_EQ(failure_of([&] { test::write_byte(files, 1, -5, 'x'); }), "Bad record number");
  EXPECT_EQ(failure_of([&] { files.open_bytes(path("f"), 1); }), "File already open");
  EXPECT_EQ(failure_of([&] { test::read_byte(files, 2, 1); }), "Bad file number");
  EXPECT_EQ(failure_of([&] { files.sync(2); }), "Bad file number");
  EXPECT_EQ(failure_of([&] { files.lock(2, std::chrono::milliseconds(0)); }), "Bad file number");
  EXPECT_EQ(failure_of([&] { files.size(2); }), "Bad file number");
  files.close_all();
  files.close_all();  // with none open it does nothing
  EXPECT_FALSE(files.is_open(1));
  EXPECT_EQ(failure_of([&] { files.sync(1); }), "Bad file number");
}

}  // namespace
}  // namespace tibrask
