#include "table/load_save.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/fatal_error.hpp"
#include "platform/host.hpp"
#include "table/locate.hpp"
#include "table/name_table.hpp"

namespace tibrask {

namespace {

// The marker, the gap byte and the table through the last byte of field 55:
// what the save reads back before it writes.
constexpr std::size_t kCheckedBytes = kBaseOffset + kTableExtent;
// The widest field's width.
constexpr int kWidestField = std::ranges::max(kFieldSpecs, {}, &FieldSpec::width).width;

// The bytes from the marker through field 55 as the save found them, zero
// past the end of the file.
struct CheckedRegion {
  FilePosition start = 0;  // the marker's position
  std::array<std::uint8_t, kCheckedBytes> bytes{};
  std::size_t present = 0;  // how many of them lay inside the file

  // The file's length when it ends inside the region; nothing when the
  // whole table lies inside it, so that no write of a field can make it grow.
  std::optional<FilePosition> short_length() const {
    if (present == bytes.size()) return std::nullopt;
    return start - 1 + static_cast<FilePosition>(present);
  }

  // Entry k's field as it was read.
  std::span<const std::uint8_t> field(int entry) const {
    const FieldSpec& layout = field_spec(entry);
    // Both are within the bytes read, so never negative.
    return std::span(bytes).subspan(static_cast<std::size_t>(kBaseOffset + layout.offset),
                                    static_cast<std::size_t>(layout.width));
  }
};

[[noreturn]] void fail_changed() {
  throw FatalError{std::string(kFileChangedMessage), location::kSaveCheck};
}

// Reads the region of the table at base back from the open file.
CheckedRegion read_region(ByteFile& files, FilePosition base) {
  CheckedRegion region;
  region.start = base - kBaseOffset;
  if (region.start < 1) fail_changed();
  region.present =
      files.read_block(kResourceFileNumber, region.start, region.bytes.data(), region.bytes.size());
  return region;
}

// True when the region holds the marker and, in every field, the bytes of
// expected.
bool region_holds(const CheckedRegion& region, const LevelNameTable& expected) {
  if (region.present < kMarker.size() ||
      std::memcmp(region.bytes.data(), kMarker.data(), kMarker.size()) != 0) {
    return false;
  }
  for (const FieldSpec& field : kFieldSpecs) {
    const std::string text = field_text(expected, field.number);
    const std::span<const std::uint8_t> found = region.field(field.number);
    if (!std::equal(found.begin(), found.end(), text.begin(), text.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
      return false;
    }
  }
  return true;
}

// Puts back the old bytes of fields 1 to last and the file's old length,
// after a save failed there: each field's bytes that lay inside the file
// are read, and the run of them that differs from the old ones is written
// back; then the file is cut to its old length if it grew, and synced.
// False when any of that fails.
bool put_back(ByteFile& files, const CheckedRegion& old, int last) {
  const std::optional<FilePosition> old_length = old.short_length();
  bool changed = false;
  try {
    std::array<std::uint8_t, kWidestField> now{};
    for (int entry = 1; entry <= last; ++entry) {
      const FieldSpec& field = field_spec(entry);
      const FilePosition at = old.start + kBaseOffset + field.offset;
      // Only the part of the field that the file held before the save.
      const FilePosition inside =
          old_length ? std::clamp<FilePosition>(*old_length - (at - 1), 0, field.width)
                     : field.width;
      if (inside == 0) continue;
      const std::span<const std::uint8_t> before =
          old.field(entry).first(static_cast<std::size_t>(inside));
      const std::size_t got = files.read_block(kResourceFileNumber, at, now.data(), before.size());
      // Only the bytes that differ are written: past a torn write's end the
      // old bytes are still there, and writing them could fail once more.
      std::size_t first = 0;
      while (first < got && before[first] == now[first]) ++first;
      std::size_t end = before.size();
      while (end > first && end <= got && before[end - 1] == now[end - 1]) --end;
      if (first == end) continue;
      files.write_block(kResourceFileNumber, at + static_cast<FilePosition>(first),
                        before.data() + first, end - first);
      changed = true;
    }
    if (old_length && files.size(kResourceFileNumber) > *old_length) {
      files.truncate(kResourceFileNumber, *old_length);
      changed = true;
    }
    if (changed) files.sync(kResourceFileNumber);
  } catch (const FatalError&) {
    return false;
  }
  return true;
}

// The failure to report after a save failed with first and its bytes were
// put back, or could not be: then expected becomes what the file holds, as
// far as it can be read, so that a later save checks against that.
[[noreturn]] void fail_after_put_back(ByteFile& files, FilePosition base, const FatalError& first,
                                      bool restored, LevelNameTable& expected) {
  if (restored) throw first;
  try {
    expected = read_names_in_open_file(files, base);
  } catch (const FatalError&) {
    // Unreadable as well: a later save finds the file changed.
  }
  throw FatalError{first.message + std::string(kNotRestoredNote), first.location};
}

// Searches the file open as the resource file and reads the fields of the
// table found; nothing when it holds none.
std::optional<FoundTable> search_and_read(ByteFile& files) {
  const std::optional<FilePosition> base = locate_table(files, kResourceFileNumber);
  if (!base) return std::nullopt;
  return FoundTable{*base, read_names_in_open_file(files, *base)};
}

// Reads the 55 fields of the file open read-only under the shared lock,
// so that no save of another run is half-way through them. The search
// before needs no lock: a save never writes the marker.
LevelNameTable read_names_shared(ByteFile& files, FilePosition base,
                                 std::chrono::milliseconds lock_wait) {
  files.lock_shared(kResourceFileNumber, lock_wait);
  return read_names_in_open_file(files, base);
}

}  // namespace

std::optional<FilePosition> find_table_read_only(ByteFile& files,
                                                 const std::filesystem::path& path) {
  try {
    const ScopedOpen opened = ScopedOpen::read_only(files, path, kResourceFileNumber);
    return locate_table(files, kResourceFileNumber);
  } catch (const FatalError&) {
    const PathStatus::Type type = path_status(path).type;
    if (type == PathStatus::Type::kMissing || type == PathStatus::Type::kOther) {
      return std::nullopt;
    }
    throw;
  }
}

// One block read per field; the zeros past the end of the file keep every
// name at its field's full width.
LevelNameTable read_names_in_open_file(ByteFile& files, FilePosition base) {
  LevelNameTable table;
  std::string name;
  for (const FieldSpec& field : kFieldSpecs) {
    name.assign(static_cast<std::size_t>(field.width), '\0');
    files.read_block(kResourceFileNumber, base + field.offset,
                     reinterpret_cast<std::uint8_t*>(name.data()), name.size());
    table.set_name(field.number, name);
  }
  return table;
}

LevelNameTable load_names_read_only(ByteFile& files, const std::filesystem::path& path,
                                    FilePosition base, std::chrono::milliseconds lock_wait) {
  const ScopedOpen opened = ScopedOpen::read_only(files, path, kResourceFileNumber);
  return read_names_shared(files, base, lock_wait);
}

std::optional<FoundTable> read_table_read_only(ByteFile& files, const std::filesystem::path& path,
                                               std::chrono::milliseconds lock_wait) {
  const ScopedOpen opened = ScopedOpen::read_only(files, path, kResourceFileNumber);
  const std::optional<FilePosition> base = locate_table(files, kResourceFileNumber);
  if (!base) return std::nullopt;
  return FoundTable{*base, read_names_shared(files, *base, lock_wait)};
}

std::optional<FoundTable> read_table_locked_for_writing(ByteFile& files,
                                                        const std::filesystem::path& path,
                                                        std::chrono::milliseconds lock_wait) {
  ScopedOpen opened = ScopedOpen::locked_for_writing(files, path, kResourceFileNumber, lock_wait);
  std::optional<FoundTable> found = search_and_read(files);
  if (found) opened.keep_open();
  return found;
}

// One write per field text, so that the marker, the gap byte and the
// separators between the fields are never written.
void write_names(ByteFile& files, FilePosition base, const LevelNameTable& table,
                 LevelNameTable& expected) {
  std::array<std::string, kEntryCount> texts;
  for (int k = 1; k <= kEntryCount; ++k) texts[entry_index(k)] = field_text(table, k);

  const CheckedRegion old = read_region(files, base);
  if (!region_holds(old, expected)) fail_changed();

  for (const FieldSpec& field : kFieldSpecs) {
    const std::string& text = texts[entry_index(field.number)];
    try {
      files.write_block(kResourceFileNumber, base + field.offset,
                        reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    } catch (const FatalError& failure) {
      const bool restored = put_back(files, old, field.number);
      fail_after_put_back(files, base, failure, restored, expected);
    }
  }
  // The user sees the save complete only once it would survive a power cut.
  try {
    files.sync(kResourceFileNumber);
  } catch (const FatalError& failure) {
    const bool restored = put_back(files, old, kEntryCount);
    fail_after_put_back(files, base, failure, restored, expected);
  }
  expected = table;
}

void save_names(ByteFile& files, const std::filesystem::path& path, const LevelNameTable& table,
                FilePosition base, LevelNameTable& expected, std::chrono::milliseconds lock_wait) {
  // The file must still be the one loaded: a missing one is not created.
  std::optional<ScopedOpen> opened;
  try {
    opened.emplace(ScopedOpen::locked_for_writing(files, path, kResourceFileNumber, lock_wait));
  } catch (const FatalError&) {
    if (path_status(path).type == PathStatus::Type::kMissing) fail_changed();
    throw;
  }
  write_names(files, base, table, expected);
}

}  // namespace tibrask
