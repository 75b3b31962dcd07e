// The level-name table inside elma.res: its layout (55 fixed-width fields
// after a marker), the labels the menu shows, and the search, load and save.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_file.hpp"

namespace tibrask {

class TextConsole;

inline constexpr int kEntryCount = 55;
inline constexpr std::string_view kMarker = "?u/I";
inline constexpr FilePosition kScanStart = 750001;
// The base position is the marker's position plus this.
inline constexpr FilePosition kBaseOffset = 5;
inline constexpr int kResourceFileNumber = 1;
inline constexpr const char* kResourceFileName = "elma.res";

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

// A menu label: "01. " to "55. " followed by the entry's current name.
using MenuLabel = std::string;
inline constexpr std::size_t kPrefixLength = 4;

// The prefix of entry k's label, "07. " for entry 7.
std::string label_prefix(int entry);

struct LevelNameEntry {
  MenuLabel label;
  const FieldSpec* field;
};

// 55 entries; entry k is at index k - 1.
struct LevelNameTable {
  std::array<LevelNameEntry, kEntryCount> entries{};

  LevelNameEntry& entry(int k) { return entries[k - 1]; }
  const LevelNameEntry& entry(int k) const { return entries[k - 1]; }
};

// Searches the file (open as number, not yet read) for the marker from the
// scan start on; returns the base position, or nothing when it is absent.
std::optional<FilePosition> locate_table(ByteFile& files, int number);

// The block size locate_table reads with.
inline constexpr std::size_t kSearchBlockSize = std::size_t{1} << 20;
// locate_table reading blocks of block_size bytes (at least 1); the result
// does not depend on the block size.
std::optional<FilePosition> locate_table_in_blocks(ByteFile& files, int number,
                                                   std::size_t block_size);

// Reads the 55 fields from base (zero bytes past the end of the file),
// closes all files and returns the labels.
LevelNameTable load_names(ByteFile& files, int number, FilePosition base);

// The bytes saved into entry k's field: the label's name part cut to the
// field width and padded with spaces to it.
std::string field_text(const LevelNameTable& table, int entry);

// Writes every field back, padded with spaces to its width, and ends the
// program: clears the screen, opens the file afresh, writes, closes.
[[noreturn]] void save_names(TextConsole& console, ByteFile& files,
                             const LevelNameTable& table, FilePosition base);

}  // namespace tibrask
