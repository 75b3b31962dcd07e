// The byte file's test fixture: a fresh folder to open files in, one-byte
// reads and writes, and the message a failure is reported with. Shared by
// the tests of every system.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_file.hpp"
#include "platform/fatal_error.hpp"
#include "tests/support/files.hpp"

namespace tibrask::test {

struct ByteFileTest : ::testing::Test {
  TempDir dir;
  ByteFile files;

  // The path of name in the test's folder.
  std::string path(const char* name) const { return dir.file(name); }
  // Replaces the file name with bytes.
  void write_file(const char* name, std::string_view bytes) const {
    write_file_text(path(name), bytes);
  }
  // The bytes of the file name as text.
  std::string read_file(const char* name) const {
    const std::optional<std::vector<std::uint8_t>> bytes = read_file_bytes(path(name));
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(unreadable)";
  }
};

// The byte at position of file number through read_block; 0 past the end.
inline std::uint8_t read_byte(ByteFile& files, int number, FilePosition position) {
  std::uint8_t byte = 0;
  files.read_block(number, position, &byte, 1);
  return byte;
}

// Writes one byte at position of file number through write_block.
inline void write_byte(ByteFile& files, int number, FilePosition position, std::uint8_t byte) {
  files.write_block(number, position, &byte, 1);
}

// The message of the FatalError that action throws, or "" when none.
inline std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& e) {
    return e.message;
  }
  return "";
}

}  // namespace tibrask::test
