#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/scripted_keyboard.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/fuzz/round_trip.hpp"
#include "tests/table/search_fixture.hpp"
#include "tests/table/temp_dir.hpp"

namespace tibrask::testing {
namespace {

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

// The byte at 1-based position p, or 0 past the end.
std::uint8_t byte_at(const std::vector<std::uint8_t>& bytes, FilePosition p) {
  return p <= static_cast<FilePosition>(bytes.size()) ? bytes[static_cast<std::size_t>(p - 1)] : 0;
}

// Loads elma.res from base as the main flow does: a fresh open, then the load.
LevelNameTable load_file(ByteFile& files, FilePosition base) {
  files.open_bytes(kResourceFileName, kResourceFileNumber);
  return load_names(files, kResourceFileNumber, base);
}

// Runs the save and reports whether it ended the program with status 0.
bool save_file(TextConsole& console, ByteFile& files, const LevelNameTable& table,
               FilePosition base) {
  try {
    save_names(console, files, table, base);
  } catch (const ProgramEnd& end) {
    return end.status == 0;
  }
  return false;
}

class LoadSave : public InTempDir {
 protected:
  ByteFile files;
  ScriptedKeyboard keys;
  TextConsole console{keys, files};
};

TEST_F(LoadSave, LoadsLabelsFromTheFieldsAndCloses) {
  const std::vector<std::uint8_t> bytes = odd_sample();
  ASSERT_TRUE(write_whole_file(kResourceFileName, bytes));
  const LevelNameTable table = load_file(files, kBase);
  EXPECT_FALSE(files.is_open(kResourceFileNumber));

  EXPECT_EQ(table.entry(1).label, "01. Warm Up");
  EXPECT_EQ(table.entry(3).label, std::string("03. \0\xff\x1b \0\x7f\x80\r\n\0", 14));
  EXPECT_EQ(table.entry(12).label, "12. Islands in the Sky");
  EXPECT_EQ(table.entry(55).label, "55. More Levels");
  for (int k = 1; k <= kEntryCount; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(table.entry(k).field, &field_spec(k));
    if (k != 3) {
      EXPECT_EQ(table.entry(k).label, label_prefix(k) + std::string(kDefaultNames[k - 1]));
    }
  }
}

TEST_F(LoadSave, FileEndingInsideTheTableLoadsZerosPastTheEnd) {
  // Where the file ends, counted from the base position.
  constexpr FilePosition kEnds[] = {-2, -1, 0, 3, 7, 8, 9, 150, 633, 640, 643, 644};
  const std::vector<std::uint8_t> whole = odd_sample();
  for (const FilePosition end : kEnds) {
    SCOPED_TRACE("file ends at base + " + std::to_string(end));
    std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + (kBase + end));
    ASSERT_TRUE(write_whole_file(kResourceFileName, bytes));
    const LevelNameTable table = load_file(files, kBase);
    for (const FieldSpec& field : kFieldSpecs) {
      std::string name;
      for (int i = 0; i < field.width; ++i) {
        name.push_back(static_cast<char>(byte_at(bytes, kBase + field.offset + i)));
      }
      ASSERT_EQ(table.entry(field.number).label, label_prefix(field.number) + name) << field.number;
    }
  }
}

// The effects of renames on the saved fields, one entry per row.
struct SaveCase {
  const char* what;
  int entry;
  bool renamed;
  std::string typed;  // the line typed at the prompt
  std::string field;  // what the field must hold afterwards
};

TEST_F(LoadSave, SaveWritesEachFieldAsTheRulesSay) {
  using namespace std::string_literals;
  const std::vector<SaveCase> cases = {
      {"never renamed, odd bytes", 3, false, "", "\0\xff\x1b \0\x7f\x80\r\n\0"s},
      {"never renamed", 4, false, "", "Over and Under"},
      {"shorter", 12, true, "abc", "abc" + std::string(15, ' ')},
      {"exact width", 1, true, "1234567", "1234567"},
      {"longer, cut by the prompt", 8, true, "Abcdef", "Abc"},
      {"empty", 5, true, "", std::string(13, ' ')},
      {"leading spaces", 20, true, "  two", "  two      "},
      {"renamed twice: the last wins", 55, true, "x", "x          "},
      {"narrowest field, full", 37, true, "Jawz", "Jawz"},
  };
  std::vector<std::uint8_t> bytes = odd_sample();
  ASSERT_TRUE(write_whole_file(kResourceFileName, bytes));
  LevelNameTable table = load_file(files, kBase);
  table.entry(55).label = "55. something much longer than the field";
  for (const SaveCase& c : cases) {
    const auto width = static_cast<std::size_t>(field_spec(c.entry).width);
    if (c.renamed) table.entry(c.entry).label = label_prefix(c.entry) + c.typed.substr(0, width);
  }
  ASSERT_TRUE(save_file(console, files, table, kBase));
  EXPECT_FALSE(files.is_open(kResourceFileNumber));

  // The whole file must be the old one with exactly these fields replaced.
  std::vector<std::uint8_t> want = bytes;
  for (const SaveCase& c : cases) {
    ASSERT_EQ(c.field.size(), static_cast<std::size_t>(field_spec(c.entry).width)) << c.what;
    const auto at = static_cast<std::size_t>(kBase - 1 + field_spec(c.entry).offset);
    std::copy(c.field.begin(), c.field.end(), want.begin() + static_cast<std::ptrdiff_t>(at));
  }
  const std::vector<std::uint8_t> after = read_whole_file(kResourceFileName).value();
  ASSERT_EQ(after.size(), want.size());
  for (const SaveCase& c : cases) {
    const auto at = static_cast<std::size_t>(kBase - 1 + field_spec(c.entry).offset);
    EXPECT_EQ(std::string(after.begin() + static_cast<std::ptrdiff_t>(at),
                          after.begin() + static_cast<std::ptrdiff_t>(at + c.field.size())),
              c.field)
        << c.what;
  }
  EXPECT_TRUE(after == want) << "a byte outside the renamed fields changed";
}

TEST_F(LoadSave, DoneWithoutRenamesLeavesTheFileIdenticalAndTheScreenClear) {
  const std::vector<std::uint8_t> bytes = odd_sample(kTableEnd + 5'000);
  ASSERT_TRUE(write_whole_file(kResourceFileName, bytes));
  const LevelNameTable table = load_file(files, kBase);
  console.write_line("left on the screen");
  ASSERT_TRUE(save_file(console, files, table, kBase));
  EXPECT_TRUE(read_whole_file(kResourceFileName) == bytes);
  EXPECT_EQ(console.screen().row_text(1), std::string(kColumns, ' '));
}

TEST_F(LoadSave, FileEndingInsideTheTableGrowsToTheEndOfField55) {
  // Where the file ends, counted from the base position; at 644 and beyond
  // the table lies inside it and the length stays.
  constexpr FilePosition kEnds[] = {-2, 0, 3, 8, 633, 643, 644, 700};
  const std::vector<std::uint8_t> whole = odd_sample(kTableEnd + 100);
  for (const FilePosition end : kEnds) {
    SCOPED_TRACE("file ends at base + " + std::to_string(end));
    const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + (kBase + end));
    ASSERT_TRUE(write_whole_file(kResourceFileName, bytes));
    LevelNameTable table = load_file(files, kBase);
    table.entry(2).label = "02. Renamed";
    ASSERT_TRUE(save_file(console, files, table, kBase));

    const std::vector<std::uint8_t> after = read_whole_file(kResourceFileName).value();
    const FilePosition old_size = kBase + end;
    ASSERT_EQ(static_cast<FilePosition>(after.size()), std::max(old_size, kTableEnd));
    const FilePosition before_table = std::min(kBase - 1, old_size);
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.begin() + before_table, after.begin()))
        << "a byte before the table changed";
    for (FilePosition p = kBase; p <= static_cast<FilePosition>(after.size()); ++p) {
      int entry = 0;
      for (const FieldSpec& field : kFieldSpecs) {
        if (p >= kBase + field.offset && p < kBase + field.offset + field.width) entry = field.number;
      }
      const std::uint8_t got = after[static_cast<std::size_t>(p - 1)];
      if (entry == 2) {
        const std::string field = "Renamed   ";
        ASSERT_EQ(got, static_cast<std::uint8_t>(field[static_cast<std::size_t>(
                           p - kBase - field_spec(2).offset)]))
            << p;
      } else if (entry != 0 || p <= old_size) {
        // Other fields go back as loaded (zero bytes past the old end); the
        // rest of the old file is untouched.
        ASSERT_EQ(got, byte_at(bytes, p)) << p;
      }
    }
  }
}

TEST_F(LoadSave, SaveRecreatesAFileThatDisappeared) {
  ASSERT_TRUE(write_whole_file(kResourceFileName, odd_sample()));
  const LevelNameTable table = load_file(files, kBase);
  std::filesystem::remove(kResourceFileName);
  ASSERT_TRUE(save_file(console, files, table, kBase));
  const std::vector<std::uint8_t> after = read_whole_file(kResourceFileName).value();
  ASSERT_EQ(static_cast<FilePosition>(after.size()), kTableEnd);
  for (int k = 1; k <= kEntryCount; ++k) {
    const auto at = static_cast<std::size_t>(kBase - 1 + field_spec(k).offset);
    EXPECT_EQ(std::string(after.begin() + static_cast<std::ptrdiff_t>(at),
                          after.begin() + static_cast<std::ptrdiff_t>(at) + field_spec(k).width),
              field_text(table, k));
  }
}

// Exit codes of the child that tries the save on a read-only file.
constexpr int kChildFailedAsExpected = 0;
constexpr int kChildOtherFailure = 1;
constexpr int kChildSaved = 2;
constexpr int kChildCannotProtect = 77;

TEST_F(LoadSave, ReadOnlyFileFailsBeforeAnyByteChanges) {
  const std::vector<std::uint8_t> bytes = odd_sample();
  ASSERT_TRUE(write_whole_file(kResourceFileName, bytes));
  LevelNameTable table = load_file(files, kBase);
  table.entry(1).label = "01. Changed";
  ASSERT_EQ(chmod(kResourceFileName, 0444), 0);
  ASSERT_EQ(chmod(dir().c_str(), 0755), 0);  // so that an unprivileged child may enter

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Root writes through any mode bits: drop to nobody first.
    close(pipe_ends[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kChildCannotProtect);
    if (chdir(dir().c_str()) != 0) _exit(kChildCannotProtect);
    const int probe = open(kResourceFileName, O_WRONLY);
    if (probe >= 0) _exit(kChildCannotProtect);
    ByteFile child_files;
    ScriptedKeyboard child_keys;
    TextConsole child_console(child_keys, child_files);
    try {
      save_names(child_console, child_files, table, kBase);
    } catch (const FatalError& error) {
      const ssize_t written = write(pipe_ends[1], error.message.data(), error.message.size());
      _exit(written == static_cast<ssize_t>(error.message.size()) ? kChildFailedAsExpected
                                                                   : kChildOtherFailure);
    } catch (const ProgramEnd&) {
      _exit(kChildSaved);
    } catch (...) {
    }
    _exit(kChildOtherFailure);
  }
  close(pipe_ends[1]);
  std::string message;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kChildCannotProtect) {
    GTEST_SKIP() << "cannot make the file read-only for the save here";
  }
  EXPECT_EQ(WEXITSTATUS(status), kChildFailedAsExpected);
  EXPECT_EQ(message, "Path/File access error");
  EXPECT_TRUE(read_whole_file(kResourceFileName) == bytes) << "a byte changed";
}

}  // namespace
}  // namespace tibrask::testing
