#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/stop.hpp"
#include "table/name_table.hpp"

namespace tibrask {

namespace {

constexpr std::size_t kMarkerLength = 4;
// Bytes kept from the end of one block for a marker that runs into the next.
constexpr std::size_t kOverlap = kMarkerLength - 1;

// The index of the first marker that starts in data[0, size - 3), or size.
std::size_t find_marker(const std::uint8_t* data, std::size_t size) {
  if (size < kMarkerLength) return size;
  const std::size_t last_start = size - kMarkerLength;  // last index a marker fits at
  std::size_t i = 0;
  while (i <= last_start) {
    const void* hit = std::memchr(data + i, kMarker[0], last_start - i + 1);
    if (hit == nullptr) return size;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
    if (std::memcmp(data + i, kMarker.data(), kMarkerLength) == 0) return i;
    ++i;
  }
  return size;
}

}  // namespace

// Scans from the scan start in blocks, keeping the last three bytes of each
// block in front of the next so that a marker across the edge is seen whole.
// Only a marker whose four bytes all lie in the file counts, as with a
// byte-by-byte search that stops at the first read past the end.
std::optional<FilePosition> locate_table_in_blocks(ByteFile& files, int number,
                                                   std::size_t block_size) {
  block_size = std::max<std::size_t>(block_size, 1);
  std::vector<std::uint8_t> buffer(kOverlap + block_size);
  std::size_t kept = 0;               // bytes carried over at buffer's front
  FilePosition next = kScanStart;     // file position of buffer[kept]
  for (;;) {
    // A huge or endless file (a link to /dev/zero) must not outlive a
    // request to stop.
    if (pending_stop() != 0) return std::nullopt;
    const std::size_t got = files.read_block(number, next, buffer.data() + kept, block_size);
    const std::size_t filled = kept + got;
    const std::size_t at = find_marker(buffer.data(), filled);
    if (at != filled) {
      return next - static_cast<FilePosition>(kept) + static_cast<FilePosition>(at) +
             kBaseOffset;
    }
    if (got < block_size) return std::nullopt;  // the file ended in this block
    kept = std::min(filled, kOverlap);
    std::memmove(buffer.data(), buffer.data() + filled - kept, kept);
    next += static_cast<FilePosition>(got);
  }
}

// Searches with the default block size.
std::optional<FilePosition> locate_table(ByteFile& files, int number) {
  return locate_table_in_blocks(files, number, kSearchBlockSize);
}

}  // namespace tibrask
