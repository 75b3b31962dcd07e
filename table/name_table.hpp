// The level-name table inside a resource file: its layout (55 fixed-width
// fields after a marker) and the 55 names. The search for it is in
// locate.hpp, its load and save in load_save.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/byte_file.hpp"

namespace tibrask {

inline constexpr int kEntryCount = 55;
inline constexpr std::string_view kMarker = "?u/I";
inline constexpr FilePosition kScanStart = 750001;
// The base position is the marker's position plus this.
inline constexpr FilePosition kBaseOffset = 5;

// Where entry k (1 to 55) sits in an array of the 55 entries.
constexpr std::size_t entry_index(int entry) { return static_cast<std::size_t>(entry - 1); }

// One field of the table: entry number, default name, offset from the base
// position and width (the length of the default name).
struct FieldSpec {
  int number;
  std::string_view default_name;
  int offset;
  int width;
};

inline constexpr std::array<std::string_view, kEntryCount> kDefaultNames = {
    "Warm Up",       "Flat Track",    "Twin Peaks",    "Over and Under",
    "Uphill Battle", "Long Haul",     "Hi Flyer",      "Tag",
    "Tunnel Terror", "The Steppes",   "Gravity Ride",  "Islands in the Sky",
    "Hill Legend",   "Loop-de-Loop",  "Serpents Tale", "New Wave",
    "Labyrinth",     "Spiral",        "Turnaround",    "Upside Down",
    "Hangman",       "Slalom",        "Quick Round",   "Ramp Frenzy",
    "Precarious",    "Circuitous",    "Shelf Life",    "Bounce Back",
    "Headbanger",    "Pipe",          "Animal Farm",   "Steep Corner",
    "Zig Zag",       "Bumpy Journey", "Labyrinth Pro", "Fruit in the Den",
    "Jaws",          "Curvaceous",    "Haircut",       "Double Trouble",
    "Framework",     "Enduro",        "He He",         "Freefall",
    "Sink",          "Bowling",       "Enigma",        "Downhill",
    "What the Heck", "Expert System", "Tricks Abound", "Hang Tight",
    "Hooked",        "Apple Harvest", "More Levels",
};

// The 55 rows, each field starting two bytes after the end of the one before.
inline constexpr std::array<FieldSpec, kEntryCount> kFieldSpecs = [] {
  std::array<FieldSpec, kEntryCount> fields{};
  int offset = 0;
  for (int k = 1; k <= kEntryCount; ++k) {
    const std::string_view name = kDefaultNames[entry_index(k)];
    const int width = static_cast<int>(name.size());
    fields[entry_index(k)] = FieldSpec{k, name, offset, width};
    offset += width + 2;
  }
  return fields;
}();

// Bytes from the base position through the last byte of field 55.
inline constexpr int kTableExtent =
    kFieldSpecs[kEntryCount - 1].offset + kFieldSpecs[kEntryCount - 1].width;

// The bytes of all 55 fields together.
inline constexpr int kNameBytes = [] {
  int sum = 0;
  for (const FieldSpec& field : kFieldSpecs) sum += field.width;
  return sum;
}();

// The field of entry k, 1 to 55.
constexpr const FieldSpec& field_spec(int entry) { return kFieldSpecs[entry_index(entry)]; }

// The 55 names as bytes, each at most its field's width. Right after a load
// every name has exactly its width; a rename may leave it shorter.
class LevelNameTable {
 public:
  // Entry k's name, 1 to 55.
  const std::string& name(int entry) const { return names_[entry_index(entry)]; }
  // Sets entry k's name to text cut to the field width.
  void set_name(int entry, std::string_view text);

  friend bool operator==(const LevelNameTable&, const LevelNameTable&) = default;

 private:
  std::array<std::string, kEntryCount> names_{};
};

// The table holding the 55 built-in default names.
LevelNameTable default_name_table();

// The bytes saved into entry k's field: its name padded with spaces to the
// field width.
std::string field_text(const LevelNameTable& table, int entry);

// "07. " for entry 7: the entry's two digits, a full stop and a space, as
// its menu label and its name-list line begin.
std::string label_prefix(int entry);

}  // namespace tibrask
