// The vector scans against the literal search, block by block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/name_table.hpp"
#include "table/scan.hpp"
#include "tests/table/search_fixture.hpp"

namespace tibrask {
namespace {

using test::file_with;

// The index of the first marker whose four bytes all lie in block, each start
// compared byte by byte; the block's size when there is none.
// (Plain indexing: the test runs it over a million blocks, also unoptimised
// under the sanitizers, where each iterator step is a call.)
std::size_t literal_find(const std::vector<std::uint8_t>& block) {
  constexpr std::size_t kLength = kMarker.size();
  std::uint8_t marker[kLength];
  for (std::size_t k = 0; k < kLength; ++k) marker[k] = static_cast<std::uint8_t>(kMarker[k]);
  const std::uint8_t* const bytes = block.data();
  const std::size_t size = block.size();
  for (std::size_t i = 0; i + kLength <= size; ++i) {
    std::size_t k = 0;
    while (k < kLength && bytes[i + k] == marker[k]) ++k;
    if (k == kLength) return i;
  }
  return size;
}

// Bytes from the letters of alphabet, each drawn from a fixed seed.
std::vector<std::uint8_t> drawn_from(std::string_view alphabet, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint64_t state = 0x9E37'79B9'7F4A'7C15ULL;
  for (std::uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<std::uint8_t>(alphabet[(state >> 32) % alphabet.size()]);
  }
  return bytes;
}

// Blocks on which the vector scans must agree with the literal search: "?"
// everywhere, near misses that pass part of their test, random bytes where
// whole markers form by chance, and ordinary filler.
struct BlockBackground {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

const std::vector<BlockBackground>& block_backgrounds() {
  constexpr std::size_t kLength = 320;
  static const std::vector<BlockBackground> backgrounds = {
      {"? everywhere", file_with(kLength, {}, "?")},
      {"?u/X: the first three bytes", file_with(kLength, {}, "?u/X")},
      {"?x/I: the first and the last byte", file_with(kLength, {}, "?x/I")},
      {"?I: every ? passes the first-and-last test", file_with(kLength, {}, "?I")},
      {"?u/I?u/: markers every seven bytes", file_with(kLength, {}, "?u/I?u/")},
      {"random ?, u, / and I", drawn_from("?u/I", kLength)},
      {"random ?, u, /, I and x", drawn_from("?u/Ix", kLength)},
      {"filler without ?", file_with(kLength, {})},
  };
  return backgrounds;
}

// Every block length up to 320 bytes and a marker at every start in it (cut
// short where it runs past the block's end), or none: the vector steps meet
// every marker at each of their edges, in front of the step and behind it.
TEST(MarkerScans, AgreeWithTheLiteralSearchAtEveryBlockEdge) {
  for (const MarkerScan scan : available_marker_scans()) {
    SCOPED_TRACE("scan " + std::to_string(static_cast<int>(scan)));
    for (const BlockBackground& background : block_backgrounds()) {
      SCOPED_TRACE(background.name);
      for (std::size_t length = 0; length <= background.bytes.size(); ++length) {
        const auto end = background.bytes.begin() + static_cast<std::ptrdiff_t>(length);
        for (std::size_t at = 0; at <= length; ++at) {
          std::vector<std::uint8_t> block(background.bytes.begin(), end);
          // at == length leaves the background alone.
          for (std::size_t k = 0; k < kMarker.size() && at + k < length; ++k) {
            block[at + k] = static_cast<std::uint8_t>(kMarker[k]);
          }
          // The block sits alone on the heap, so a read past its end is
          // also a fault the sanitizers see.
          // Compared first, asserted only on a difference: the assertion's
          // own work would be most of the loop's.
          const std::size_t found = find_marker(block.data(), block.size(), scan);
          const std::size_t expected = literal_find(block);
          if (found != expected) {
            ASSERT_EQ(found, expected) << "block of " << length << " bytes, marker at " << at;
          }
        }
      }
    }
  }
}

// A block of 128 KiB: stretches where "?" is rare, where memchr stays, then
// where it is common, where the vector scan takes over; markers in each.
TEST(MarkerScans, AgreeWithTheLiteralSearchWhereQuestionMarksBecomeCommon) {
  constexpr std::size_t kLength = 128 * 1024;
  std::vector<std::uint8_t> background = file_with(kLength, {});
  for (std::size_t i = 0; i < kLength; i += i < 64 * 1024 ? 3'000 : 5) background[i] = '?';
  const std::size_t starts[] = {0,      2'999,  3'000,  40'000, 65'535,      65'536,      65'600,
                                65'601, 65'602, 65'603, 90'001, kLength - 4, kLength - 3, kLength};
  for (const MarkerScan scan : available_marker_scans()) {
    SCOPED_TRACE("scan " + std::to_string(static_cast<int>(scan)));
    for (const std::size_t at : starts) {
      std::vector<std::uint8_t> block = background;
      for (std::size_t k = 0; k < kMarker.size() && at + k < kLength; ++k) {
        block[at + k] = static_cast<std::uint8_t>(kMarker[k]);
      }
      EXPECT_EQ(find_marker(block.data(), block.size(), scan), literal_find(block))
          << "marker at " << at;
    }
  }
}

}  // namespace
}  // namespace tibrask
