// The search for the marker inside one block of bytes. Besides the plain
// loop there are vector scans, one shape at two vector widths, that test
// many start positions at once where "?" is common; every scan gives the
// same result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tibrask {

enum class MarkerScan {
  kPlain,  // memchr for the first byte, then the whole marker compared
  kSse2,   // 16-byte vectors (every x86-64 processor)
  kAvx2,   // 32-byte vectors (x86-64 processors that have AVX2)
};

// The scans this build can run on this processor, kPlain first and the
// fastest last.
std::vector<MarkerScan> available_marker_scans();
// The last, fastest, of the available scans, found once.
MarkerScan fastest_marker_scan();

// The index of the first marker that starts in data[0, size - 3), that is,
// whose four bytes all lie in the block; size when there is none. Only
// data[0, size) is read.
std::size_t find_marker(const std::uint8_t* data, std::size_t size, MarkerScan scan);

}  // namespace tibrask
