// The load and the save: which bytes they read and write, files that end
// inside the table, files that change between the two, and the path each
// is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fatal_error.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

using test::byte_at;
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
  const LevelNameTable table = load_names(files, path, kBase);
  EXPECT_FALSE(files.is_open(kResourceFileNumber));

  EXPECT_EQ(table.name(1), "Warm Up");
  EXPECT_EQ(table.name(3), std::string("\0\xff\x1b \0\x7f\x80\r\n\0", 10));
  EXPECT_EQ(table.name(12), "Islands in the Sky");
  EXPECT_EQ(table.name(55), "More Levels");
  for (int k = 1; k <= kEntryCount; ++k) {
    if (k != 3) {
      EXPECT_EQ(table.name(k), kDefaultNames[k - 1]) << k;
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
    const LevelNameTable table = load_names(files, path, kBase);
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
  LevelNameTable table = load_names(files, path, kBase);
  table.set_name(55, "something much longer than the field");
  for (const SaveCase& c : cases) {
    if (c.renamed) table.set_name(c.entry, c.typed);
  }
  save_names(files, path, table, kBase);
  EXPECT_FALSE(files.is_open(kResourceFileNumber));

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
  const LevelNameTable table = load_names(files, path, kBase);
  save_names(files, path, table, kBase);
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
    LevelNameTable table = load_names(files, path, kBase);
    table.set_name(2, "Renamed");
    save_names(files, path, table, kBase);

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

// A file that is no longer the one loaded (deleted, replaced, cut short or
// with its marker changed) is neither written nor created.
TEST_F(LoadSave, SaveIntoAFileThatChangedSinceTheLoadWritesNothing) {
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint8_t>> now;  // the file at save time; nothing: deleted
  };
  const std::vector<std::uint8_t> loaded = odd_sample();
  SampleOptions moved;
  moved.marker_position = kMarkerAt + 1;
  std::vector<std::uint8_t> other_marker = loaded;
  other_marker[static_cast<std::size_t>(kMarkerAt - 1 + 3)] = 'i';
  const Case cases[] = {
      {"deleted", std::nullopt},
      {"replaced by one with its table elsewhere", make_sample(moved)},
      {"cut inside the marker", std::vector<std::uint8_t>(loaded.begin(), loaded.begin() + kMarkerAt + 2)},
      {"cut before the marker", std::vector<std::uint8_t>(loaded.begin(), loaded.begin() + 1'000)},
      {"emptied", std::vector<std::uint8_t>{}},
      {"marker changed", other_marker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file_bytes(path, loaded);
    LevelNameTable table = load_names(files, path, kBase);
    table.set_name(1, "Changed");
    std::filesystem::remove(path);
    if (c.now) write_file_bytes(path, *c.now);

    EXPECT_EQ(failure_of([&] { save_names(files, path, table, kBase); }), kFileChangedMessage);
    EXPECT_FALSE(files.is_open(kResourceFileNumber));
    EXPECT_EQ(read_file_bytes(path), c.now) << "the file was written or created";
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

  EXPECT_EQ(find_table(files, source), kBase);
  EXPECT_EQ(find_table(files, target), kBase + 40);
  LevelNameTable table = load_names(files, source, kBase);
  EXPECT_EQ(table.name(3), field_in(source_bytes, kBase, 3));
  table.set_name(1, "Moved");
  save_names(files, target, table, kBase + 40);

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
    const char* message;       // of the search and the load
    std::string save_message;  // of the save
  };
  std::filesystem::create_directory(dir.file("a folder"));
  const Case cases[] = {
      {"a folder", dir.file("a folder"), "Path/File access error", "Path/File access error"},
      {"in a missing folder", dir.file("missing/elma.res"), "Path not found",
       std::string(kFileChangedMessage)},
  };
  const LevelNameTable table;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(failure_of([&] { find_table(files, c.path); }), c.message);
    EXPECT_EQ(failure_of([&] { load_names(files, c.path, kBase); }), c.message);
    EXPECT_EQ(failure_of([&] { save_names(files, c.path, table, kBase); }), c.save_message);
    EXPECT_FALSE(files.is_open(kResourceFileNumber));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

}  // namespace
}  // namespace tibrask
