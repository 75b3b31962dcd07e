/*
 * Gives tests a private temporary folder and moves whole files between disk and memory. The text
 * reader and writer go through the byte versions, so line ends reach the caller exactly as stored.
 * Failed reads and stamps come back as empty results, while a failed write or folder creation
 * throws.
 */
#include "tests/support/files.hpp"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/text.hpp"

namespace tibrask::test {

// A folder of a random name that did not exist before (create_directory
// fails on an existing one) and only its owner may use, as mkdtemp makes,
// on every system.
TempDir::TempDir() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "tibrask-test-%08x", static_cast<unsigned>(random()));
    const std::filesystem::path candidate = base / name;
    std::error_code error;
    // False for a name already taken as well as for an error, so either way the loop draws another
    // name, up to 100 times.
    if (std::filesystem::create_directory(candidate, error)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
      // Forward slashes on every system, matching the "/" that file() adds.
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // The error_code overloads report failures here instead of throwing, since an exception leaving
  // a destructor would end the test program.
  std::error_code ignored;
  // Folders a test made unwritable must be opened up again to be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
  // Opening at the end makes tellg give the size; seekg must then go back before the read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  // A short read fails the stream and gives nothing, whereas an empty file gives an empty vector.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

std::string read_file_text(const std::filesystem::path& path) {
  const auto bytes = read_file_bytes(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string lf_line_ends(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only when LF follows: "a\r\r\n" becomes "a\r\n", and a lone CR stays.
    if (text.substr(i, 2) != "\r\n") lines += text[i];
  }
  return lines;
}

void write_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends up here, because write does nothing on a failed stream.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_file_text(const std::filesystem::path& path, std::string_view text) {
  write_file_bytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::uint8_t byte_at(const std::vector<std::uint8_t>& bytes, std::int64_t position) {
  // Position 0 must be caught before the cast, where position - 1 would wrap to a huge index.
  if (position < 1 || position > static_cast<std::int64_t>(bytes.size())) return 0;
  return bytes[static_cast<std::size_t>(position - 1)];
}

std::string utf8(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
  std::error_code error;
  FileStamp stamp;
  stamp.size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  stamp.written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return stamp;
}

}  // namespace tibrask::test
