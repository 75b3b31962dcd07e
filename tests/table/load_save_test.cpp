// The load and the save: which bytes they read and write, files that end
// inside the table, files that change between the two, and the path each
// is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fatal_error.hpp"
#include "table/load_save.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/support/files.hpp"
#include "tests/support/round_trip.hpp"

namespace tibrask {
namespace {

using namespace std::chrono_literals;
using test::byte_at;
using test::kTestLockWait;
using test::read_file_bytes;
using test::write_file_bytes;

constexpr FilePosition kMarkerAt = 750'001;
constexpr FilePosition kBase = kMarkerAt + kBaseOffset;
constexpr FilePosition kTableEnd = kBase + kTableExtent - 1;  // last byte of field 55

// A sample whose field 3 holds bytes that are not text, zero bytes among them.
std::vector<std::uint8_t> odd_sample(std::int64_t size = 0) {
  SampleOptions options;
  options.marker_position = kMarkerAt;
  options.size = size;
  std::vector<std::uint8_t> bytes = make_sample(options);
  constexpr std::uint8_t kOdd[] = {0, 0xFF, 0x1B, 0x20, 0x00, 0x7F, 0x80, 0x0D, 0x0A, 0};
  const auto at = static_cast<std::size_t>(kBase - 1 + field_spec(3).offset);
  for (std::size_t i = 0; i < std::size(kOdd) && at + i < bytes.size(); ++i) {
    bytes[at + i] = kOdd[i];
  }
  return bytes;
}

// The bytes of entry k's field in a file whose table starts at base.
std::string field_in(const std::vector<std::uint8_t>& bytes, FilePosition base, int entry) {
  std::string field;
  for (int i = 0; i < field_spec(entry).width; ++i) {
    field.push_back(static_cast<char>(byte_at(bytes, base + field_spec(entry).offset + i)));
  }
  return field;
}

// The message of the FatalError that action throws, or "" when none.
std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.message;
  }
  return "";
}

class LoadSave : public ::testing::Test {
 protected:
  test::TempDir dir;
  const std::string path = dir.file("elma.res");
  ByteFile files;
};

TEST_F(LoadSave, LoadsEveryFieldAndClosesTheFile) {
  const std::vector<std::uint8_t> bytes = odd_sample();
  write_file_bytes(path, bytes);
  const LevelNameTable table = load_names_read_only(files, path, kBase, kTestLockWait);
  EXPECT_FALSE(files.is_open(kResourceFileNumber));

  EXPECT_EQ(table.name(1), "Warm Up");
  EXPECT_EQ(table.name(3), std::string("\0\xff\x1b \0\x7f\x80\r\n\0", 10));
  EXPECT_EQ(table.name(12), "Islands in the Sky");
  EXPECT_EQ(table.name(55), "More Levels");
  for (int k = 1; k <= kEntryCount; ++k) {
    if (k != 3) {
      EXPECT_EQ(table.name(k), kDefaultNames[entry_index(k)]) << k;
    }
  }
}

TEST_F(LoadSave, FileEndingInsideTheTableLoadsZerosPastTheEnd) {
  // Where the file ends, counted from the base position.
  constexpr FilePosition kEnds[] = {-2, -1, 0, 3, 7, 8, 9, 150, 633, 640, 643, 644};
  const std::vector<std::uint8_t> whole = odd_sample();
  for (const FilePosition end : kEnds) {
    SCOPED_TRACE("file ends at base + " + std::to_string(end));
    const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + (kBase + end));
    write_file_bytes(path, bytes);
    const LevelNameTable table = load_names_read_only(files, path, kBase, kTestLockWait);
    for (int k = 1; k <= kEntryCount; ++k) {
      ASSERT_EQ(table.name(k), field_in(bytes, kBase, k)) << k;
      ASSERT_EQ(table.name(k).size(), static_cast<std::size_t>(field_spec(k).width)) << k;
    }
  }
}

// The effects of renames on the saved fields, one entry per row.
struct SaveCase {
  const char* what;
  int entry;
  bool renamed;
  std::string typed;  // the text given to set_name
  std::string field;  // what the field must hold afterwards
};

TEST_F(LoadSave, SaveWritesEachFieldAsTheRulesSay) {
  using namespace std::string_literals;
  const std::vector<SaveCase> cases = {
      {"never renamed, odd bytes", 3, false, "", "\0\xff\x1b \0\x7f\x80\r\n\0"s},
      {"never renamed", 4, false, "", "Over and Under"},
      {"shorter", 12, true, "abc", "abc" + std::string(15, ' ')},
      {"exact width", 1, true, "1234567", "1234567"},
      {"longer, cut to the width", 8, true, "Abcdef", "Abc"},
      {"empty", 5, true, "", std::string(13, ' ')},
      {"leading spaces", 20, true, "  two", "  two      "},
      {"zero bytes typed", 21, true, "a\0b"s, "a\0b    "s},
      {"renamed twice: the last wins", 55, true, "x", "x          "},
      {"narrowest field, full", 37, true, "Jawz", "Jawz"},
  };
  const std::vector<std::uint8_t> bytes = odd_sample();
  write_file_bytes(path, bytes);
  LevelNameTable expected = load_names_read_only(files, path, kBase, kTestLockWait);
  LevelNameTable table = expected;
  table.set_name(55, "something much longer than the field");
  for (const SaveCase& c : cases) {
    if (c.renamed) table.set_name(c.entry, c.typed);
  }
  save_names(files, path, table, kBase, expected, kTestLockWait);
  EXPECT_FALSE(files.is_open(kResourceFileNumber));
  EXPECT_EQ(expected, table) << "after a good save the file holds the table";

  // The whole file must be the old one with exactly these fields replaced.
  std::vector<std::uint8_t> want = bytes;
  for (const SaveCase& c : cases) {
    ASSERT_EQ(c.field.size(), static_cast<std::size_t>(field_spec(c.entry).width)) << c.what;
    const auto at = static_cast<std::size_t>(kBase - 1 + field_spec(c.entry).offset);
    std::copy(c.field.begin(), c.field.end(), want.begin() + static_cast<std::ptrdiff_t>(at));
  }
  const std::vector<std::uint8_t> after = read_file_bytes(path).value();
  ASSERT_EQ(after.size(), want.size());
  for (const SaveCase& c : cases) EXPECT_EQ(field_in(after, kBase, c.entry), c.field) << c.what;
  EXPECT_TRUE(after == want) << "a byte outside the renamed fields changed";
}

TEST_F(LoadSave, SavingTheTableAsLoadedLeavesTheFileIdentical) {
  const std::vector<std::uint8_t> bytes = odd_sample(kTableEnd + 5'000);
  write_file_bytes(path, bytes);
  const LevelNameTable table = load_names_read_only(files, path, kBase, kTestLockWait);
  LevelNameTable expected = table;
  save_names(files, path, table, kBase, expected, kTestLockWait);
  EXPECT_TRUE(read_file_bytes(path) == bytes);
}

TEST_F(LoadSave, FileEndingInsideTheTableGrowsToTheEndOfField55) {
  // Where the file ends, counted from the base position; at 644 and beyond
  // the table lies inside it and the length stays.
  constexpr FilePosition kEnds[] = {-2, 0, 3, 8, 633, 643, 644, 700};
  const std::vector<std::uint8_t> whole = odd_sample(kTableEnd + 100);
  for (const FilePosition end : kEnds) {
    SCOPED_TRACE("file ends at base + " + std::to_string(end));
    const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + (kBase + end));
    write_file_bytes(path, bytes);
    LevelNameTable expected = load_names_read_only(files, path, kBase, kTestLockWait);
    LevelNameTable table = expected;
    table.set_name(2, "Renamed");
    save_names(files, path, table, kBase, expected, kTestLockWait);

    const std::vector<std::uint8_t> after = read_file_bytes(path).value();
    const FilePosition old_size = kBase + end;
    ASSERT_EQ(static_cast<FilePosition>(after.size()), std::max(old_size, kTableEnd));
    const FilePosition before_table = std::min(kBase - 1, old_size);
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.begin() + before_table, after.begin()))
        << "a byte before the table changed";
    EXPECT_EQ(field_in(after, kBase, 2), "Renamed   ");
    for (int k = 1; k <= kEntryCount; ++k) {
      // Other fields go back as loaded: zero bytes past the old end.
      if (k != 2) {
        ASSERT_EQ(field_in(after, kBase, k), field_in(bytes, kBase, k)) << k;
      }
    }
    // The separators the old file had are untouched.
    for (FilePosition p = kBase; p <= old_size && p <= kTableEnd; ++p) {
      const bool in_a_field = std::any_of(kFieldSpecs.begin(), kFieldSpecs.end(), [&](auto& f) {
        return p >= kBase + f.offset && p < kBase + f.offset + f.width;
      });
      if (!in_a_field) {
        ASSERT_EQ(byte_at(after, p), byte_at(bytes, p)) << p;
      }
    }
    if (old_size > kTableEnd) {
      EXPECT_TRUE(std::equal(bytes.begin() + kTableEnd, bytes.end(), after.begin() + kTableEnd))
          << "a byte after field 55 changed";
    }
  }
}

// A file that is no longer the one loaded (deleted, replaced, cut short,
// with its marker changed, or with a field another run or program wrote
// since) is neither written nor created.
TEST_F(LoadSave, SaveIntoAFileThatChangedSinceTheLoadWritesNothing) {
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint8_t>> now;  // the file at save time; nothing: deleted
  };
  const std::vector<std::uint8_t> loaded = odd_sample();
  SampleOptions moved;
  moved.marker_position = kMarkerAt + 1;
  // The loaded file with the byte at base + offset changed.
  const auto changed_at = [&](FilePosition offset) {
    std::vector<std::uint8_t> bytes = loaded;
    bytes.at(static_cast<std::size_t>(kBase - 1 + offset)) ^= 0x20;
    return bytes;
  };
  const Case cases[] = {
      {"deleted", std::nullopt},
      {"replaced by one with its table elsewhere", make_sample(moved)},
      {"cut inside the marker",
       std::vector<std::uint8_t>(loaded.begin(), loaded.begin() + kMarkerAt + 2)},
      {"cut before the marker", std::vector<std::uint8_t>(loaded.begin(), loaded.begin() + 1'000)},
      {"cut inside the table",
       std::vector<std::uint8_t>(loaded.begin(), loaded.begin() + kBase + 300)},
      {"emptied", std::vector<std::uint8_t>{}},
      {"marker changed", changed_at(-kBaseOffset + 3)},
      {"the renamed field written by another", changed_at(field_spec(1).offset + 2)},
      {"another field written by another", changed_at(field_spec(7).offset)},
      {"the last byte of field 55 written", changed_at(kTableExtent - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file_bytes(path, loaded);
    const LevelNameTable as_loaded = load_names_read_only(files, path, kBase, kTestLockWait);
    LevelNameTable table = as_loaded;
    table.set_name(1, "Changed");
    std::filesystem::remove(path);
    if (c.now) write_file_bytes(path, *c.now);

    LevelNameTable expected = as_loaded;
    EXPECT_EQ(failure_of([&] { save_names(files, path, table, kBase, expected, kTestLockWait); }),
              kFileChangedMessage);
    EXPECT_FALSE(files.is_open(kResourceFileNumber));
    EXPECT_EQ(read_file_bytes(path), c.now) << "the file was written or created";
    EXPECT_EQ(expected, as_loaded);
  }
}

// The bytes the save does not own may change between load and save: the
// gap byte, the separators and everything outside the table.
TEST_F(LoadSave, ChangesOutsideTheFieldsAreNoReasonToRefuse) {
  const std::vector<std::uint8_t> loaded = odd_sample(kTableEnd + 100);
  const FilePosition outside[] = {kBase - 1, kBase + field_spec(2).offset - 1, kTableEnd + 1,
                                  kMarkerAt - 1};
  for (const FilePosition p : outside) {
    SCOPED_TRACE(p);
    write_file_bytes(path, loaded);
    LevelNameTable expected = load_names_read_only(files, path, kBase, kTestLockWait);
    LevelNameTable table = expected;
    table.set_name(2, "Two");
    std::vector<std::uint8_t> now = loaded;
    now[static_cast<std::size_t>(p - 1)] ^= 0x55;
    write_file_bytes(path, now);
    save_names(files, path, table, kBase, expected, kTestLockWait);
    EXPECT_EQ(field_in(read_file_bytes(path).value(), kBase, 2), "Two       ");
    EXPECT_EQ(byte_at(read_file_bytes(path).value(), p), now[static_cast<std::size_t>(p - 1)]);
  }
}

// Another run of ours holding the lock: the save waits for it, then checks
// what that run left; when the lock is never given up it writes nothing.
TEST_F(LoadSave, TheSaveWaitsForTheLockThenChecksWhatTheOtherRunLeft) {
  struct Case {
    const char* what;
    // How long the other run keeps the lock; nothing: until the save has
    // given up.
    std::optional<std::chrono::milliseconds> held;
    bool other_writes;  // whether it renames entry 7 meanwhile
    std::string failure;
  };
  // The lock wait that the other run outlasts. One that lets go is given a
  // wait it never reaches, however busy the machine: the save must take the
  // lock once it is free, and only its end is awaited.
  constexpr std::chrono::milliseconds kWait = 300ms;
  constexpr std::chrono::milliseconds kNeverReached = 60s;
  const Case cases[] = {
      {"let go soon, nothing written", 50ms, false, ""},
      {"let go soon, entry 7 written", 50ms, true, std::string(kFileChangedMessage)},
      {"kept beyond the wait", std::nullopt, false, std::string(kFileLockedMessage)},
  };
  const std::vector<std::uint8_t> loaded = odd_sample();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file_bytes(path, loaded);
    LevelNameTable expected = load_names_read_only(files, path, kBase, kTestLockWait);
    LevelNameTable table = expected;
    table.set_name(1, "Mine");

    ByteFile other;
    const ScopedOpen held =
        ScopedOpen::locked_for_writing(other, path, kResourceFileNumber, kTestLockWait);
    LevelNameTable theirs = read_names_in_open_file(other, kBase);
    if (c.other_writes) {
      LevelNameTable renamed = theirs;
      renamed.set_name(7, "Sky High");
      write_names(other, kBase, renamed, theirs);
    }
    const std::vector<std::uint8_t> left = read_file_bytes(path).value();
    const auto start = std::chrono::steady_clock::now();
    std::thread release([&] {
      if (!c.held) return;
      // Timed rule: the save waits for as long as the lock is held.
      std::this_thread::sleep_for(*c.held);
      other.close_all();
    });
    const auto wait = c.held ? kNeverReached : kWait;
    const std::string failure =
        failure_of([&] { save_names(files, path, table, kBase, expected, wait); });
    const auto waited = std::chrono::steady_clock::now() - start;
    release.join();
    other.close_all();

    EXPECT_EQ(failure, c.failure);
    EXPECT_GE(waited, c.held.value_or(kWait));
    const std::vector<std::uint8_t> after = read_file_bytes(path).value();
    if (c.failure.empty()) {
      EXPECT_EQ(field_in(after, kBase, 1), "Mine   ");
    } else {
      EXPECT_TRUE(after == left) << "the save wrote after all";
    }
  }
}

// The reads take the lock shared: another reader does not hold them up, a
// save in progress does until it lets go (and they read what it wrote), or
// for the whole wait. The search alone takes no lock.
TEST_F(LoadSave, ReadsWaitForASaveButNotForAnotherReader) {
  struct Case {
    const char* what;
    bool other_saves;  // the other run holds the lock exclusive
    // A save lets go after this long; nothing: once the read has given up.
    std::optional<std::chrono::milliseconds> held;
    std::string failure;
  };
  // As above: a wait the save outlasts, and one a save that ends never
  // reaches. A reader beside another reader is given no wait at all: it
  // must take its lock at the first try.
  constexpr std::chrono::milliseconds kWait = 300ms;
  constexpr std::chrono::milliseconds kNeverReached = 60s;
  const Case cases[] = {
      {"another reader", false, std::nullopt, ""},
      {"a save that ends soon", true, 50ms, ""},
      {"a save beyond the wait", true, std::nullopt, std::string(kFileLockedMessage)},
  };
  using Read = std::function<LevelNameTable(std::chrono::milliseconds)>;
  const std::pair<const char*, Read> reads[] = {
      {"load_names_read_only",
       [&](std::chrono::milliseconds wait) {
         return load_names_read_only(files, path, kBase, wait);
       }},
      {"read_table_read_only",
       [&](std::chrono::milliseconds wait) {
         return read_table_read_only(files, path, wait).value_or(FoundTable{}).table;
       }},
  };
  for (const auto& named : reads) {
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    const char* const name = named.first;
    const Read& read = named.second;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + ", " + c.what);
      write_file_bytes(path, odd_sample());
      ByteFile other;
      if (c.other_saves) {
        other.open_bytes(path, kResourceFileNumber);
        other.lock(kResourceFileNumber, 0ms);
        LevelNameTable theirs = read_names_in_open_file(other, kBase);
        LevelNameTable renamed = theirs;
        renamed.set_name(7, "Sky High");
        write_names(other, kBase, renamed, theirs);
      } else {
        other.open_read_only(path, kResourceFileNumber);
        other.lock_shared(kResourceFileNumber, 0ms);
      }
      EXPECT_EQ(find_table_read_only(files, path), kBase) << "the search waited for the lock";

      // A save lets go after its time; another reader keeps its lock
      // throughout.
      const auto start = std::chrono::steady_clock::now();
      std::thread release([&] {
        if (!c.other_saves || !c.held) return;
        // Timed rule: the read waits for as long as the save holds the lock.
        std::this_thread::sleep_for(*c.held);
        other.close_all();
      });
      const auto wait = !c.other_saves ? 0ms : c.held ? kNeverReached : kWait;
      LevelNameTable table;
      const std::string failure = failure_of([&] { table = read(wait); });
      const auto waited = std::chrono::steady_clock::now() - start;
      release.join();

      EXPECT_EQ(failure, c.failure) << (c.other_saves ? "" : "a reader held up another");
      EXPECT_FALSE(files.is_open(kResourceFileNumber));
      if (c.other_saves) {
        EXPECT_GE(waited, c.held.value_or(kWait));
      }
      if (failure.empty()) {
        EXPECT_EQ(table.name(7), c.other_saves ? "Sky High" : "Hi Flyer");
      }
    }
  }
}

// Each operation works on the path it is given and on no other file: not
// on another file of the same folder, not on elma.res in the current folder.
TEST_F(LoadSave, EveryOperationUsesOnlyThePathItIsGiven) {
  const std::filesystem::path folder = std::filesystem::path(dir.path()) / "a folder \xc3\xa9";
  std::filesystem::create_directory(folder);
  const std::filesystem::path source = folder / "levels one.res";
  const std::filesystem::path target = folder / "levels two.res";
  const std::filesystem::path in_current = std::filesystem::current_path() / "elma.res";
  const bool current_existed = std::filesystem::exists(in_current);

  SampleOptions other_place;
  other_place.marker_position = kMarkerAt + 40;
  const std::vector<std::uint8_t> source_bytes = odd_sample();
  const std::vector<std::uint8_t> target_bytes = make_sample(other_place);
  write_file_bytes(source, source_bytes);
  write_file_bytes(target, target_bytes);

  EXPECT_EQ(find_table_read_only(files, source), kBase);
  EXPECT_EQ(find_table_read_only(files, target), kBase + 40);
  LevelNameTable table = load_names_read_only(files, source, kBase, kTestLockWait);
  EXPECT_EQ(table.name(3), field_in(source_bytes, kBase, 3));
  table.set_name(1, "Moved");
  LevelNameTable expected = load_names_read_only(files, target, kBase + 40, kTestLockWait);
  save_names(files, target, table, kBase + 40, expected, kTestLockWait);

  EXPECT_TRUE(read_file_bytes(source) == source_bytes) << "the file loaded from changed";
  const std::vector<std::uint8_t> after = read_file_bytes(target).value();
  ASSERT_EQ(after.size(), target_bytes.size());
  for (int k = 1; k <= kEntryCount; ++k) {
    EXPECT_EQ(field_in(after, kBase + 40, k), field_text(table, k)) << k;
  }
  EXPECT_EQ(std::filesystem::exists(in_current), current_existed)
      << "elma.res in the current folder was touched";
}

// Paths that cannot be opened fail with the byte file's message and leave
// no file open; the save creates nothing, so a missing file is a changed one.
TEST_F(LoadSave, PathsThatCannotBeOpenedFailWithTheirMessage) {
  struct Case {
    const char* what;
    std::string path;
    const char* message;       // of the load
    const char* find_message;  // of the search, "" when it finds no table
    std::string save_message;  // of the save
  };
  std::filesystem::create_directory(dir.file("a folder"));
  const Case cases[] = {
      {"a folder", dir.file("a folder"), "Path/File access error", "Path/File access error",
       "Path/File access error"},
      {"in a missing folder", dir.file("missing/elma.res"), "Path not found", "",
       std::string(kFileChangedMessage)},
  };
  const LevelNameTable table;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelNameTable expected;
    EXPECT_EQ(failure_of([&] { find_table_read_only(files, c.path); }), c.find_message);
    EXPECT_EQ(failure_of([&] { load_names_read_only(files, c.path, kBase, kTestLockWait); }),
              c.message);
    EXPECT_EQ(failure_of([&] { save_names(files, c.path, table, kBase, expected, kTestLockWait); }),
              c.save_message);
    EXPECT_FALSE(files.is_open(kResourceFileNumber));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// A missing file holds no table for the search, fails the load and the save,
// and none of them creates it.
TEST_F(LoadSave, NothingCreatesAMissingFile) {
  LevelNameTable expected;
  EXPECT_EQ(find_table_read_only(files, path), std::nullopt);
  EXPECT_FALSE(files.is_open(kResourceFileNumber));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(failure_of([&] { load_names_read_only(files, path, kBase, kTestLockWait); }),
            "Path not found");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(failure_of([&] { save_names(files, path, expected, kBase, expected, kTestLockWait); }),
            kFileChangedMessage);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tibrask
