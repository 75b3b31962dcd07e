#include <array>
#include <cstring>

#include "platform/fatal_error.hpp"
#include "platform/host.hpp"
#include "table/name_table.hpp"

namespace tibrask {

namespace {

// True when the file open as number still holds the marker just before base.
bool marker_in_place(ByteFile& files, FilePosition base) {
  std::array<std::uint8_t, kMarker.size()> found{};
  const FilePosition marker = base - kBaseOffset;
  if (marker < 1) return false;
  const std::size_t got = files.read_block(kResourceFileNumber, marker, found.data(), found.size());
  return got == found.size() && std::memcmp(found.data(), kMarker.data(), found.size()) == 0;
}

}  // namespace

// Opens the file, searches it and closes it again.
std::optional<FilePosition> find_table(ByteFile& files, const std::filesystem::path& path) {
  files.open_bytes(path, kResourceFileNumber);
  const std::optional<FilePosition> base = locate_table(files, kResourceFileNumber);
  files.close_all();
  return base;
}

// Reads each field with one block read; bytes past the end of the file are
// zero, so every name has the full field width.
LevelNameTable load_names(ByteFile& files, const std::filesystem::path& path, FilePosition base) {
  files.open_bytes(path, kResourceFileNumber);
  LevelNameTable table;
  std::string name;
  for (const FieldSpec& field : kFieldSpecs) {
    name.assign(static_cast<std::size_t>(field.width), '\0');
    files.read_block(kResourceFileNumber, base + field.offset, reinterpret_cast<std::uint8_t*>(name.data()),
                     name.size());
    table.set_name(field.number, name);
  }
  files.close_all();
  return table;
}

// Writes each field text with one write at its field; the marker, the gap
// byte, the separators and everything after field 55 are left alone.
void save_names(ByteFile& files, const std::filesystem::path& path, const LevelNameTable& table,
                FilePosition base) {
  std::array<std::string, kEntryCount> texts;
  for (int k = 1; k <= kEntryCount; ++k) texts[k - 1] = field_text(table, k);

  // The file must still be the one loaded: a missing one is not created, and
  // one without the marker where it was (replaced or cut short) is left alone.
  try {
    files.open_bytes(path, kResourceFileNumber, false);
  } catch (const FatalError&) {
    if (path_status(path).type == PathStatus::Type::kMissing) {
      throw FatalError{std::string(kFileChangedMessage), location::kSaveCheck};
    }
    throw;
  }
  if (!marker_in_place(files, base)) {
    files.close_all();
    throw FatalError{std::string(kFileChangedMessage), location::kSaveCheck};
  }
  for (const FieldSpec& field : kFieldSpecs) {
    const std::string& text = texts[field.number - 1];
    files.write_block(kResourceFileNumber, base + field.offset,
                      reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  // The user sees the save complete only once it would survive a power cut.
  files.sync(kResourceFileNumber);
  files.close_all();
}

}  // namespace tibrask
