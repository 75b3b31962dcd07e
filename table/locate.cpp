#include "table/locate.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/stop.hpp"
#include "table/name_table.hpp"

namespace tibrask {

namespace {

constexpr std::size_t kMarkerLength = 4;
// Bytes kept from the end of one block for a marker that runs into the next.
constexpr std::size_t kOverlap = kMarkerLength - 1;
constexpr char kFirstByte = kMarker[0];

// memchr is the fastest search while "?" is rare. When it has stopped this
// many times at a "?" that began no marker, within kDenseSpan bytes, "?" is
// common here and the rest of the block goes to the vector scan.
constexpr std::size_t kStopsBeforeVectors = 16;
constexpr std::size_t kDenseSpan = 32 * 1024;

#if defined(__SSE2__)
constexpr char kLastByte = kMarker[kMarkerLength - 1];

// Of the starts base + k for the set bits k of candidates, lowest first, the
// first where the whole marker is; none_found when there is none.
std::size_t first_whole_marker(const std::uint8_t* data, std::size_t base, std::uint64_t candidates,
                               std::size_t none_found) {
  for (; candidates != 0; candidates &= candidates - 1) {
    const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(candidates));
    if (std::memcmp(data + at, kMarker.data(), kMarkerLength) == 0) return at;
  }
  return none_found;
}

// Lanes set where a byte at p is the marker's first byte and the byte three
// further on its last.
__m128i ends_match_sse2(const std::uint8_t* p) {
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kOverlap));
  return _mm_and_si128(_mm_cmpeq_epi8(head, _mm_set1_epi8(kFirstByte)),
                       _mm_cmpeq_epi8(tail, _mm_set1_epi8(kLastByte)));
}

// One bit per lane of mask, lane 0 lowest.
std::uint64_t lane_bits(__m128i mask) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(mask));
}

// find_marker testing 64 starts a step by their first and last byte together,
// which random bytes rarely pass even where "?" is common; the starts that
// pass are compared whole. The bytes after the last whole step go to memchr.
std::size_t find_marker_sse2(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kStep = 64;
  std::size_t i = 0;
  for (; i + kStep + kOverlap <= size; i += kStep) {
    const std::uint8_t* p = data + i;
    const __m128i m0 = ends_match_sse2(p);
    const __m128i m1 = ends_match_sse2(p + 16);
    const __m128i m2 = ends_match_sse2(p + 32);
    const __m128i m3 = ends_match_sse2(p + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) == 0) {
      continue;
    }
    const std::uint64_t candidates = lane_bits(m0) | lane_bits(m1) << 16 | lane_bits(m2) << 32 |
                                     lane_bits(m3) << 48;
    const std::size_t at = first_whole_marker(data, i, candidates, size);
    if (at != size) return at;
  }
  return i + find_marker(data + i, size - i, MarkerScan::kPlain);
}

// As ends_match_sse2, 32 lanes.
[[gnu::target("avx2")]] __m256i ends_match_avx2(const std::uint8_t* p) {
  const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + kOverlap));
  return _mm256_and_si256(_mm256_cmpeq_epi8(head, _mm256_set1_epi8(kFirstByte)),
                          _mm256_cmpeq_epi8(tail, _mm256_set1_epi8(kLastByte)));
}

// As lane_bits, 32 lanes.
[[gnu::target("avx2")]] std::uint64_t lane_bits_avx2(__m256i mask) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

// As find_marker_sse2, 128 starts a step in 32-byte vectors.
[[gnu::target("avx2")]] std::size_t find_marker_avx2(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kStep = 128;
  std::size_t i = 0;
  for (; i + kStep + kOverlap <= size; i += kStep) {
    const std::uint8_t* p = data + i;
    const __m256i m0 = ends_match_avx2(p);
    const __m256i m1 = ends_match_avx2(p + 32);
    const __m256i m2 = ends_match_avx2(p + 64);
    const __m256i m3 = ends_match_avx2(p + 96);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m2, m3));
    if (_mm256_testz_si256(any, any) != 0) continue;
    const std::size_t at =
        first_whole_marker(data, i, lane_bits_avx2(m0) | lane_bits_avx2(m1) << 32, size);
    if (at != size) return at;
    const std::size_t later =
        first_whole_marker(data, i + 64, lane_bits_avx2(m2) | lane_bits_avx2(m3) << 32, size);
    if (later != size) return later;
  }
  return i + find_marker(data + i, size - i, MarkerScan::kPlain);
}
#endif

// find_marker with a vector scan; the plain loop where there is none.
std::size_t find_marker_with_vectors(const std::uint8_t* data, std::size_t size, MarkerScan scan) {
  switch (scan) {
#if defined(__SSE2__)
    case MarkerScan::kSse2:
      return find_marker_sse2(data, size);
    case MarkerScan::kAvx2:
      return find_marker_avx2(data, size);
#endif
    default:
      return find_marker(data, size, MarkerScan::kPlain);
  }
}

}  // namespace

std::vector<MarkerScan> available_marker_scans() {
  std::vector<MarkerScan> scans{MarkerScan::kPlain};
#if defined(__SSE2__)
  scans.push_back(MarkerScan::kSse2);
  if (__builtin_cpu_supports("avx2")) scans.push_back(MarkerScan::kAvx2);
#endif
  return scans;
}

// memchr from one "?" to the next, each compared with the whole marker; a
// vector scan takes over the rest of the block once "?" proves common.
std::size_t find_marker(const std::uint8_t* data, std::size_t size, MarkerScan scan) {
  if (size < kMarkerLength) return size;
  const std::size_t last_start = size - kMarkerLength;  // last index a marker fits at
  std::size_t i = 0;
  std::size_t stops = 0;         // at a "?" that began no marker...
  std::size_t counted_from = 0;  // ...since this index
  while (i <= last_start) {
    const void* hit = std::memchr(data + i, kFirstByte, last_start - i + 1);
    if (hit == nullptr) return size;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
    if (std::memcmp(data + i, kMarker.data(), kMarkerLength) == 0) return i;
    ++i;
    if (scan != MarkerScan::kPlain && ++stops == kStopsBeforeVectors) {
      if (i - counted_from <= kDenseSpan) {
        return i + find_marker_with_vectors(data + i, size - i, scan);
      }
      stops = 0;
      counted_from = i;
    }
  }
  return size;
}

namespace {

// The scan locate_table uses: the last, fastest, of the available ones,
// found once.
MarkerScan fastest_marker_scan() {
  static const MarkerScan fastest = available_marker_scans().back();
  return fastest;
}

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
    // request to stop.
    if (pending_stop() != 0) return std::nullopt;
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
