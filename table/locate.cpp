#include "table/locate.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "table/name_table.hpp"
#include "table/scan.hpp"

namespace tibrask {

namespace {

// Bytes kept from the end of one block for a marker that runs into the next.
constexpr std::size_t kOverlap = kMarker.size() - 1;

}  // namespace

// Scans from the scan start in blocks, keeping the last three bytes of each
// block in front of the next so that a marker across the edge is seen whole.
// Only a marker whose four bytes all lie in the file counts, as with a
// byte-by-byte search that stops at the first read past the end.
std::optional<FilePosition> locate_table_in_blocks(ByteFile& files, int number,
                                                   std::size_t block_size) {
  block_size = std::max<std::size_t>(block_size, 1);
  // Left unfilled: only what the reads put in is ever looked at, and filling
  // a megabyte would touch every one of its pages at each start.
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kOverlap + block_size);
  const MarkerScan scan = fastest_marker_scan();
  std::size_t kept = 0;            // bytes carried over at buffer's front
  FilePosition next = kScanStart;  // file position of buffer[kept]
  for (;;) {
    // A huge or endless file (a link to /dev/zero) must not outlive a
    // request to end the program.
    if (files.give_up()) return std::nullopt;
    const std::size_t got = files.read_block(number, next, buffer.get() + kept, block_size);
    const std::size_t filled = kept + got;
    const std::size_t at = find_marker(buffer.get(), filled, scan);
    if (at != filled) {
      return next - static_cast<FilePosition>(kept) + static_cast<FilePosition>(at) + kBaseOffset;
    }
    if (got < block_size) return std::nullopt;  // the file ended in this block
    kept = std::min(filled, kOverlap);
    std::memmove(buffer.get(), buffer.get() + filled - kept, kept);
    next += static_cast<FilePosition>(got);
  }
}

// Searches with the default block size.
std::optional<FilePosition> locate_table(ByteFile& files, int number) {
  return locate_table_in_blocks(files, number, kSearchBlockSize);
}

}  // namespace tibrask
