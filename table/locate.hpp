// The search for the level-name table in a resource file, and the search for
// the marker inside one block of bytes that it is built on. Besides the
// plain loop there are vector scans that test many start positions at once
// where "?" is common; every scan gives the same result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/byte_file.hpp"

namespace tibrask {

// Searches the file (open as number, not yet read) for the marker from the
// scan start on; returns the base position, or nothing when it is absent or
// when the program was asked to stop (checked once per block).
std::optional<FilePosition> locate_table(ByteFile& files, int number);

// The block size locate_table reads with.
inline constexpr std::size_t kSearchBlockSize = std::size_t{1} << 20;
// locate_table reading blocks of block_size bytes (at least 1); the result
// does not depend on the block size.
std::optional<FilePosition> locate_table_in_blocks(ByteFile& files, int number,
                                                   std::size_t block_size);

enum class MarkerScan {
  kPlain,  // memchr for the first byte, then the whole marker compared
  kSse2,   // 16-byte vectors (every x86-64 processor)
  kAvx2,   // 32-byte vectors (x86-64 processors that have AVX2)
};

// The scans this build can run on this processor, kPlain first and the
// fastest last.
std::vector<MarkerScan> available_marker_scans();

// The index of the first marker that starts in data[0, size - 3), that is,
// whose four bytes all lie in the block; size when there is none. Only
// data[0, size) is read.
std::size_t find_marker(const std::uint8_t* data, std::size_t size, MarkerScan scan);

}  // namespace tibrask
