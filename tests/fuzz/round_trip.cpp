#include "tests/fuzz/round_trip.hpp"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <map>

#include "platform/console.hpp"
#include "platform/scripted_keyboard.hpp"

namespace tibrask::testing {

namespace {

// A file position as text, for the failure lines.
std::string at(FilePosition position) { return std::to_string(position); }

// The byte at 1-based position p of the content, 0 past its end, as a read
// would give it.
std::uint8_t byte_at(const std::vector<std::uint8_t>& content, FilePosition p) {
  return p >= 1 && p <= static_cast<FilePosition>(content.size())
             ? content[static_cast<std::size_t>(p - 1)]
             : 0;
}

// The field (entry number) that holds 1-based position p, or 0 for none.
int field_at(FilePosition base, FilePosition p) {
  for (const FieldSpec& field : kFieldSpecs) {
    if (p >= base + field.offset && p < base + field.offset + field.width) return field.number;
  }
  return 0;
}

// Opens elma.res, searches with the given block size (0: locate_table) and
// closes it again.
std::optional<FilePosition> search_file(ByteFile& files, std::size_t block_size) {
  files.open_bytes(kResourceFileName, kResourceFileNumber);
  const std::optional<FilePosition> found =
      block_size == 0 ? locate_table(files, kResourceFileNumber)
                      : locate_table_in_blocks(files, kResourceFileNumber, block_size);
  files.close_all();
  return found;
}

// A search result as text.
std::string show(const std::optional<FilePosition>& found) {
  return found ? "base " + at(*found) : "not found";
}

}  // namespace

// Steps as the byte-by-byte search takes them: candidate x from the scan
// start, stopping as soon as a read falls past the end of the content.
std::optional<FilePosition> reference_search(const std::vector<std::uint8_t>& content) {
  const auto size = static_cast<FilePosition>(content.size());
  bool at_end = false;
  const auto read = [&](FilePosition p) {
    at_end = p > size;
    return byte_at(content, p);
  };
  for (FilePosition x = kScanStart - 1; !at_end;) {
    ++x;
    if (read(x) != '?') continue;
    if (read(x + 1) != 'u') continue;
    if (read(x + 2) != '/') continue;
    if (read(x + 3) != 'I') continue;
    return x + kBaseOffset;
  }
  return std::nullopt;
}

// Reads the whole file into bytes, reusing its storage.
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  bytes.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())));
}

// The whole file, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_whole_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(path, bytes)) return std::nullopt;
  return bytes;
}

// Replaces the file with bytes.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// Search, load, rename and save, then every byte of the file compared with
// what the rules allow.
std::vector<std::string> check_round_trip(const RoundTripCase& test_case) {
  std::vector<std::string> failures;
  const std::vector<std::uint8_t>& before = test_case.content;
  if (!write_whole_file(kResourceFileName, before)) return {"cannot write the fixture"};

  ByteFile files;
  ScriptedKeyboard keys;
  TextConsole console(keys, files);
  try {
    const std::optional<FilePosition> expected = reference_search(before);
    const std::optional<FilePosition> found = search_file(files, 0);
    if (found != expected) {
      failures.push_back("locate_table: " + show(found) + ", byte by byte: " + show(expected));
    }
    const std::optional<FilePosition> found_in_blocks = search_file(files, test_case.block_size);
    if (found_in_blocks != expected) {
      failures.push_back("search in blocks of " + std::to_string(test_case.block_size) + ": " +
                         show(found_in_blocks) + ", byte by byte: " + show(expected));
    }
    // One buffer for both read-backs: the files are large and the fuzzer
    // runs many cases.
    static std::vector<std::uint8_t> after;
    if (!read_whole_file(kResourceFileName, after) || after != before) {
      failures.push_back("the search changed the file");
    }
    if (!expected || !failures.empty()) return failures;
    const FilePosition base = *expected;

    files.open_bytes(kResourceFileName, kResourceFileNumber);
    LevelNameTable table = load_names(files, kResourceFileNumber, base);
    if (files.is_open(kResourceFileNumber)) failures.push_back("load_names left the file open");
    for (const FieldSpec& field : kFieldSpecs) {
      std::string name;
      for (int i = 0; i < field.width; ++i) {
        name.push_back(static_cast<char>(byte_at(before, base + field.offset + i)));
      }
      const LevelNameEntry& entry = table.entry(field.number);
      if (entry.label != label_prefix(field.number) + name) {
        failures.push_back("entry " + std::to_string(field.number) + ": label not as loaded");
      }
      if (entry.field != &field) {
        failures.push_back("entry " + std::to_string(field.number) + ": wrong field row");
      }
    }

    // Renames as the prompt makes them: the prefix and the typed text cut to
    // the width. The last rename of an entry wins.
    std::map<int, std::string> typed;
    for (const Rename& rename : test_case.renames) {
      const auto width = static_cast<std::size_t>(field_spec(rename.entry).width);
      table.entry(rename.entry).label = label_prefix(rename.entry) + rename.text.substr(0, width);
      typed[rename.entry] = rename.text;
    }

    bool ended = false;
    try {
      save_names(console, files, table, base);
    } catch (const ProgramEnd& end) {
      ended = end.status == 0 && end.signal == 0;
    }
    if (!ended) failures.push_back("save_names did not end the program with status 0");
    if (files.is_open(kResourceFileNumber)) failures.push_back("save_names left the file open");

    if (!read_whole_file(kResourceFileName, after)) after.clear();
    const auto old_size = static_cast<FilePosition>(before.size());
    const FilePosition table_end = base + kTableExtent - 1;  // last byte of field 55
    const FilePosition want_size = std::max(old_size, table_end);
    if (static_cast<FilePosition>(after.size()) != want_size) {
      failures.push_back("size " + at(static_cast<FilePosition>(after.size())) + ", want " +
                         at(want_size));
      return failures;
    }
    // Before the table and after field 55 the file must be as it was.
    const auto prefix = static_cast<std::size_t>(std::min(base - 1, old_size));
    if (!std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(prefix),
                    after.begin())) {
      failures.push_back("a byte before the table changed");
    }
    if (old_size > table_end &&
        !std::equal(before.begin() + table_end, before.end(), after.begin() + table_end)) {
      failures.push_back("a byte after field 55 changed");
    }
    for (FilePosition p = base; p <= table_end; ++p) {
      const int entry = field_at(base, p);
      const std::uint8_t got = byte_at(after, p);
      if (entry == 0) {
        // Of the separators only those the file had are checked; what a
        // write leaves in skipped bytes past the old end is the file layer's
        // business.
        if (p <= old_size && got != byte_at(before, p)) {
          failures.push_back("separator byte " + at(p) + " changed");
        }
        continue;
      }
      const auto i = static_cast<std::size_t>(p - base - field_spec(entry).offset);
      std::uint8_t want = byte_at(before, p);  // never renamed: as loaded
      if (const auto it = typed.find(entry); it != typed.end()) {
        want = i < it->second.size() ? static_cast<std::uint8_t>(it->second[i]) : ' ';
      }
      if (got != want) {
        failures.push_back("entry " + std::to_string(entry) + " byte " + std::to_string(i + 1) +
                           " at " + at(p) + ": " + std::to_string(got) + ", want " +
                           std::to_string(want));
      }
      if (failures.size() > 20) return failures;
    }
  } catch (const FatalError& error) {
    failures.push_back("file layer failed: " + error.message);
  }
  return failures;
}

}  // namespace tibrask::testing
