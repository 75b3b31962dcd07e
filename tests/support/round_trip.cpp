#include "tests/support/round_trip.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <fstream>
#include <map>

#include "platform/fatal_error.hpp"
#include "table/load_save.hpp"
#include "table/locate.hpp"
#include "tests/support/files.hpp"

namespace tibrask::test {

namespace {

// More failure lines than this say nothing new.
constexpr std::size_t kMaxFailures = 20;

// Reads the whole file into bytes, reusing their storage: the files are
// large and the fuzzer runs many cases, so this is the checker's hot path.
// False when the file cannot be read.
bool read_into(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  bytes.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())));
}

// A file position as text, for the failure lines.
std::string at(FilePosition position) { return std::to_string(position); }

// A search result as text.
std::string show(const std::optional<FilePosition>& found) {
  return found ? "base " + at(*found) : "not found";
}

// The field (entry number) that holds 1-based position p, or 0 for none.
int field_at(FilePosition base, FilePosition p) {
  for (const FieldSpec& field : kFieldSpecs) {
    if (p >= base + field.offset && p < base + field.offset + field.width) return field.number;
  }
  return 0;
}

// Opens path, searches it reading blocks of block_size bytes and closes it.
std::optional<FilePosition> search_in_blocks(ByteFile& files, const std::filesystem::path& path,
                                             std::size_t block_size) {
  files.open_bytes(path, kResourceFileNumber);
  const std::optional<FilePosition> found =
      locate_table_in_blocks(files, kResourceFileNumber, block_size);
  files.close_all();
  return found;
}

// Both searches against the byte-by-byte one; the file must not change.
void check_search(ByteFile& files, const RoundTripCase& test_case,
                  const std::filesystem::path& path, const std::optional<FilePosition>& expected,
                  std::vector<std::string>& failures) {
  const std::optional<FilePosition> found = find_table_read_only(files, path);
  if (found != expected) {
    failures.push_back("find_table_read_only: " + show(found) +
                       ", byte by byte: " + show(expected));
  }
  if (files.is_open(kResourceFileNumber))
    failures.push_back("find_table_read_only left the file open");
  const std::optional<FilePosition> in_blocks = search_in_blocks(files, path, test_case.block_size);
  if (in_blocks != expected) {
    failures.push_back("search in blocks of " + std::to_string(test_case.block_size) + ": " +
                       show(in_blocks) + ", byte by byte: " + show(expected));
  }
  static std::vector<std::uint8_t> after;
  if (!read_into(path, after) || after != test_case.content) {
    failures.push_back("the search changed the file");
  }
}

// Every loaded name must be its field's bytes, zero past the end of the file.
void check_loaded(const LevelNameTable& table, const std::vector<std::uint8_t>& before,
                  FilePosition base, std::vector<std::string>& failures) {
  for (const FieldSpec& field : kFieldSpecs) {
    std::string name;
    for (int i = 0; i < field.width; ++i) {
      name.push_back(static_cast<char>(byte_at(before, base + field.offset + i)));
    }
    if (table.name(field.number) != name) {
      failures.push_back("entry " + std::to_string(field.number) + ": name not as loaded");
    }
  }
}

// The saved file against the old one: outside the fields nothing changed,
// a renamed field holds its last typed text cut and padded to the width, and
// every other field holds what was loaded.
void check_saved(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                 FilePosition base, const std::map<int, std::string>& typed,
                 std::vector<std::string>& failures) {
  const auto old_size = static_cast<FilePosition>(before.size());
  const FilePosition table_end = base + kTableExtent - 1;  // last byte of field 55
  const FilePosition want_size = std::max(old_size, table_end);
  if (static_cast<FilePosition>(after.size()) != want_size) {
    failures.push_back("size " + at(static_cast<FilePosition>(after.size())) + ", want " +
                       at(want_size));
    return;
  }
  const auto prefix = static_cast<std::ptrdiff_t>(std::min(base - 1, old_size));
  if (!std::equal(before.begin(), before.begin() + prefix, after.begin())) {
    failures.push_back("a byte before the table changed");
  }
  if (old_size > table_end &&
      !std::equal(before.begin() + table_end, before.end(), after.begin() + table_end)) {
    failures.push_back("a byte after field 55 changed");
  }
  for (FilePosition p = base; p <= table_end && failures.size() <= kMaxFailures; ++p) {
    const int entry = field_at(base, p);
    const std::uint8_t got = byte_at(after, p);
    if (entry == 0) {
      // Of the separators only those the file had are checked; what a write
      // leaves in skipped bytes past the old end is the file layer's business.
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
  }
}

// The whole round trip; file layer failures are thrown.
std::vector<std::string> run_round_trip(const RoundTripCase& test_case,
                                        const std::filesystem::path& path) {
  std::vector<std::string> failures;
  const std::vector<std::uint8_t>& before = test_case.content;
  write_file_bytes(path, before);

  ByteFile files;
  const std::optional<FilePosition> expected = reference_search(before);
  check_search(files, test_case, path, expected, failures);
  if (!expected || !failures.empty()) return failures;
  const FilePosition base = *expected;

  LevelNameTable table = load_names_read_only(files, path, base, test::kTestLockWait);
  if (files.is_open(kResourceFileNumber))
    failures.push_back("load_names_read_only left the file open");
  check_loaded(table, before, base, failures);
  LevelNameTable as_loaded = table;

  // The last rename of an entry wins; the table cuts it to the width.
  std::map<int, std::string> typed;
  for (const Rename& rename : test_case.renames) {
    table.set_name(rename.entry, rename.text);
    typed[rename.entry] = rename.text;
  }
  save_names(files, path, table, base, as_loaded, test::kTestLockWait);
  if (files.is_open(kResourceFileNumber)) failures.push_back("save_names left the file open");

  static std::vector<std::uint8_t> after;
  if (!read_into(path, after)) {
    failures.push_back("the saved file cannot be read");
    return failures;
  }
  check_saved(before, after, base, typed, failures);
  return failures;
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

// The round trip, with any failure of the file layer or of the fixture as
// one more broken rule.
std::vector<std::string> check_round_trip(const RoundTripCase& test_case,
                                          const std::filesystem::path& path) {
  try {
    return run_round_trip(test_case, path);
  } catch (const FatalError& error) {
    return {"file layer failed: " + error.message};
  } catch (const std::exception& error) {
    return {std::string("fixture failed: ") + error.what()};
  }
}

}  // namespace tibrask::test
