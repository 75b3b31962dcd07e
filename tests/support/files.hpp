// Temporary folders and whole-file helpers shared by the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tibrask::test {

// A fresh empty folder, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of name inside the folder.
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// The bytes of a file; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);
// The whole text of a file, "" when it cannot be read.
std::string read_file_text(const std::filesystem::path& path);

// A file's size and the time it was last written, to show that nothing
// wrote it in between.
struct FileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type written;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at path; nothing when it cannot be read.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);
// The text with each CR LF made LF: the program's redirected text as Unix
// ends its lines (Windows ends them with CR LF).
std::string lf_line_ends(std::string_view text);
// Replaces the file's contents with bytes.
void write_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void write_file_text(const std::filesystem::path& path, std::string_view text);
// The byte at a 1-based position, or 0 past the end (as a read past the end gives).
std::uint8_t byte_at(const std::vector<std::uint8_t>& bytes, std::int64_t position);
// The code point as UTF-8.
std::string utf8(char32_t code_point);

}  // namespace tibrask::test
