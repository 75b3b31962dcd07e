#include "table/scan.hpp"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "table/name_table.hpp"

namespace tibrask {

namespace {

constexpr std::size_t kMarkerLength = 4;
// The bytes a start needs after it for the whole marker.
constexpr std::size_t kOverlap = kMarkerLength - 1;
constexpr char kFirstByte = kMarker[0];

// memchr is the fastest search while "?" is rare. When it has stopped this
// many times at a "?" that began no marker, within kDenseSpan bytes, "?" is
// common here and the rest of the block goes to the vector scan.
constexpr std::size_t kStopsBeforeVectors = 16;
constexpr std::size_t kDenseSpan = 32 * 1024;

#if defined(__SSE2__)
constexpr char kLastByte = kMarker[kMarkerLength - 1];
// The starts one step of a vector scan tests, one bit each.
constexpr std::size_t kStepStarts = 64;

// The vectors of one width: kWidth lanes, and ends_match, one bit per lane
// (lane 0 lowest) set where a byte at p is the marker's first byte and the
// byte three further on its last.
struct Sse2Lanes {
  static constexpr std::size_t kWidth = 16;
  static std::uint64_t ends_match(const std::uint8_t* p) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kOverlap));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(head, _mm_set1_epi8(kFirstByte)),
                                       _mm_cmpeq_epi8(tail, _mm_set1_epi8(kLastByte)));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(both));
  }
};

struct Avx2Lanes {
  static constexpr std::size_t kWidth = 32;
  [[gnu::target("avx2")]] static std::uint64_t ends_match(const std::uint8_t* p) {
    const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + kOverlap));
    const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(head, _mm256_set1_epi8(kFirstByte)),
                                          _mm256_cmpeq_epi8(tail, _mm256_set1_epi8(kLastByte)));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(both));
  }
};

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

// find_marker testing kStepStarts starts a step by their first and last
// byte together, which random bytes rarely pass even where "?" is common;
// the starts that pass are compared whole. The bytes after the last whole
// step go to the plain scan.
template <typename Lanes>
std::size_t find_marker_in_vectors(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  for (; i + kStepStarts + kOverlap <= size; i += kStepStarts) {
    std::uint64_t candidates = 0;
    for (std::size_t lane = 0; lane < kStepStarts; lane += Lanes::kWidth) {
      candidates |= Lanes::ends_match(data + i + lane) << lane;
    }
    if (candidates == 0) continue;
    const std::size_t at = first_whole_marker(data, i, candidates, size);
    if (at != size) return at;
  }
  return i + find_marker(data + i, size - i, MarkerScan::kPlain);
}

std::size_t find_marker_sse2(const std::uint8_t* data, std::size_t size) {
  return find_marker_in_vectors<Sse2Lanes>(data, size);
}

// Everything the AVX2 scan calls is built into it, for AVX2.
[[gnu::target("avx2"), gnu::flatten]] std::size_t find_marker_avx2(const std::uint8_t* data,
                                                                   std::size_t size) {
  return find_marker_in_vectors<Avx2Lanes>(data, size);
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

MarkerScan fastest_marker_scan() {
  static const MarkerScan fastest = available_marker_scans().back();
  return fastest;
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

}  // namespace tibrask
