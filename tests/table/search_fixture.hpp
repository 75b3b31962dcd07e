// Small resource files for the table tests: filler, or a short pattern
// repeated, with chosen bytes placed at chosen 1-based positions.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/byte_file.hpp"
#include "table/sample.hpp"

namespace tibrask::test {

struct Piece {
  FilePosition position;  // 1-based position of the first byte
  std::string_view bytes;
};

// size bytes of filler (which holds no "?"), or of background repeated from
// the first byte on when it is not empty, with the pieces written over it;
// parts of pieces past the end are dropped.
inline std::vector<std::uint8_t> file_with(std::int64_t size, const std::vector<Piece>& pieces,
                                           std::string_view background = {}) {
  std::vector<std::uint8_t> bytes = make_filler(static_cast<std::size_t>(size), 7);
  if (!background.empty()) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(background[i % background.size()]);
    }
  }
  for (const Piece& piece : pieces) {
    for (std::size_t i = 0; i < piece.bytes.size(); ++i) {
      const auto index = static_cast<std::size_t>(piece.position - 1) + i;
      if (index < bytes.size()) bytes[index] = static_cast<std::uint8_t>(piece.bytes[i]);
    }
  }
  return bytes;
}

}  // namespace tibrask::test
