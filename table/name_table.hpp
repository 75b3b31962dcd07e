// The level-name table inside a resource file: its layout (55 fixed-width
// fields after a marker), the 55 names, and the search, load and save. No
// screen here: every operation takes the file it works on.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_file.hpp"

namespace tibrask {

inline constexpr int kEntryCount = 55;
inline constexpr std::string_view kMarker = "?u/I";
inline constexpr FilePosition kScanStart = 750001;
// The base position is the marker's position plus this.
inline constexpr FilePosition kBaseOffset = 5;
// The file number the table operations open their file as.
inline constexpr int kResourceFileNumber = 1;

// One field of the table: entry number, default name, offset from the base
// position and width (the length of the default name).
struct FieldSpec {
  int number;
  std::string_view default_name;
  int offset;
  int width;
};

inline constexpr std::array<std::string_view, kEntryCount> kDefaultNames = {
    "Warm Up",       "Flat Track",       "Twin Peaks",     "Over and Under",
    "Uphill Battle", "Long Haul",        "Hi Flyer",       "Tag",
    "Tunnel Terror", "The Steppes",      "Gravity Ride",   "Islands in the Sky",
    "Hill Legend",   "Loop-de-Loop",     "Serpents Tale",  "New Wave",
    "Labyrinth",     "Spiral",           "Turnaround",     "Upside Down",
    "Hangman",       "Slalom",           "Quick Round",    "Ramp Frenzy",
    "Precarious",    "Circuitous",       "Shelf Life",     "Bounce Back",
    "Headbanger",    "Pipe",             "Animal Farm",    "Steep Corner",
    "Zig Zag",       "Bumpy Journey",    "Labyrinth Pro",  "Fruit in the Den",
    "Jaws",          "Curvaceous",       "Haircut",        "Double Trouble",
    "Framework",     "Enduro",           "He He",          "Freefall",
    "Sink",          "Bowling",          "Enigma",         "Downhill",
    "What the Heck", "Expert System",    "Tricks Abound",  "Hang Tight",
    "Hooked",        "Apple Harvest",    "More Levels",
};

// The 55 rows, each field starting two bytes after the end of the one before.
inline constexpr std::array<FieldSpec, kEntryCount> kFieldSpecs = [] {
  std::array<FieldSpec, kEntryCount> fields{};
  int offset = 0;
  for (int k = 0; k < kEntryCount; ++k) {
    const int width = static_cast<int>(kDefaultNames[k].size());
    fields[k] = FieldSpec{k + 1, kDefaultNames[k], offset, width};
    offset += width + 2;
  }
  return fields;
}();

// Bytes from the base position through the last byte of field 55.
inline constexpr int kTableExtent = kFieldSpecs[kEntryCount - 1].offset +
                                    kFieldSpecs[kEntryCount - 1].width;

// The bytes of all 55 fields together.
inline constexpr int kNameBytes = [] {
  int sum = 0;
  for (const FieldSpec& field : kFieldSpecs) sum += field.width;
  return sum;
}();

// The field of entry k, 1 to 55.
constexpr const FieldSpec& field_spec(int entry) { return kFieldSpecs[entry - 1]; }

// The 55 names as bytes, each at most its field's width. Right after a load
// every name has exactly its width; a rename may leave it shorter.
class LevelNameTable {
 public:
  // Entry k's name, 1 to 55.
  const std::string& name(int entry) const { return names_[entry - 1]; }
  // Sets entry k's name to text cut to the field width.
  void set_name(int entry, std::string_view text);
  // Entry k's field.
  static constexpr const FieldSpec& field(int entry) { return field_spec(entry); }

  friend bool operator==(const LevelNameTable&, const LevelNameTable&) = default;

 private:
  std::array<std::string, kEntryCount> names_{};
};

// The table holding the 55 built-in default names.
LevelNameTable default_name_table();

// Searches the file (open as number, not yet read) for the marker from the
// scan start on; returns the base position, or nothing when it is absent or
// when the program was asked to stop (checked once per block).
std::optional<FilePosition> locate_table(ByteFile& files, int number);

// The block size locate_table reads with.
inline constexpr std::size_t kSearchBlockSize = std::size_t{1} << 20;
// locate_table reading blocks of block_size bytes (at least 1); the result
// does not depend on the block size.
std::optional<FilePosition> locate_table_in_blocks(ByteFile& files, int number,
                                                   std::size_t block_size);

// Opens path, searches it for the marker and closes it again; the base
// position, or nothing when the file holds no table. A missing file holds
// none: it is never created.
std::optional<FilePosition> find_table(ByteFile& files, const std::filesystem::path& path);

// Reads the 55 fields from base of the file open as kResourceFileNumber;
// bytes past the end of the file are zero.
LevelNameTable read_names(ByteFile& files, FilePosition base);
// Opens path (never creating it), reads the 55 fields from base and closes it.
LevelNameTable load_names(ByteFile& files, const std::filesystem::path& path, FilePosition base);

// A table found in a file: where it lies and the 55 names it holds.
struct FoundTable {
  FilePosition base = 0;
  LevelNameTable table;
};

// Opens path read-only, so that it is neither created nor changed, searches
// it, reads the 55 fields as load_names does and closes it; nothing when the
// file holds no table.
std::optional<FoundTable> read_table(ByteFile& files, const std::filesystem::path& path);

// The bytes saved into entry k's field: its name padded with spaces to the
// field width.
std::string field_text(const LevelNameTable& table, int entry);

// How long a save waits for another run of ours to give up the file's lock.
inline constexpr std::chrono::milliseconds kLockWait{2000};

// Opens path as kResourceFileNumber, never creating it, and takes its lock,
// waiting up to kLockWait for another run that holds it. On failure the
// file is closed again.
void open_locked(ByteFile& files, const std::filesystem::path& path);

// open_locked, then searches the file and reads the 55 fields, leaving it
// open and locked for write_names; nothing, and the file closed, when it
// holds no table.
std::optional<FoundTable> read_table_locked(ByteFile& files, const std::filesystem::path& path);

// Writes table at base into the file open and locked as kResourceFileNumber,
// so that the file either ends with exactly the fields of table or stays as
// it was:
// - it reads back the marker and the 55 fields, and unless they are those
//   of expected (the fields as this run last saw the file hold them), it
//   writes nothing and fails with kFileChangedMessage;
// - it writes every field, padded to its width, then makes the bytes
//   durable; nothing outside the 55 fields is written;
// - when a write or the sync fails, it puts back the bytes it had changed
//   and the file's old length, and fails with that first failure. When
//   putting them back fails too, the failure's message ends with
//   kNotRestoredNote, and expected becomes what the file holds now.
// After a good save expected is table.
void write_names(ByteFile& files, FilePosition base, const LevelNameTable& table,
                 LevelNameTable& expected);

// The whole save: open_locked, write_names and the close, also on failure.
// A missing file is not created again but fails with kFileChangedMessage.
void save_names(ByteFile& files, const std::filesystem::path& path, const LevelNameTable& table,
                FilePosition base, LevelNameTable& expected);

// The resource file the program works on when none is named, and the one
// looked for in a folder.
inline constexpr std::string_view kDefaultResourceFile = "elma.res";

// The failure of a save into a file that changed since it was loaded.
inline constexpr std::string_view kFileChangedMessage = "File changed since it was loaded";
// Added to a save's failure when the bytes it had written could not all be
// put back.
inline constexpr std::string_view kNotRestoredNote = "; the file is left part-written";

}  // namespace tibrask
