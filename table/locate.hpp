// The search for the level-name table in a resource file: the file read
// block by block, each block searched for the marker by table/scan.hpp.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/byte_file.hpp"

namespace tibrask {

// Searches the file (open as number, not yet read) for the marker from the
// scan start on; returns the base position, or nothing when it is absent or
// when the byte file's check says to give up (asked once per block).
std::optional<FilePosition> locate_table(ByteFile& files, int number);

// The block size locate_table reads with.
inline constexpr std::size_t kSearchBlockSize = std::size_t{1} << 20;
// locate_table reading blocks of block_size bytes (at least 1); the result
// does not depend on the block size.
std::optional<FilePosition> locate_table_in_blocks(ByteFile& files, int number,
                                                   std::size_t block_size);

}  // namespace tibrask
