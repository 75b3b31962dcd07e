// One search, load, rename and save of a resource file, checked byte by byte
// against the rules the save must keep. Shared by the fuzz target and the
// seeded property test of the table; needs no GoogleTest.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_file.hpp"
#include "platform/text_console.hpp"
#include "table/name_table.hpp"

namespace tibrask::test {

// The lock wait the tests of the table pass where no other run holds the
// lock, and the wait they time where one does: far shorter than the
// program's own.
inline constexpr std::chrono::milliseconds kTestLockWait{200};

struct Rename {
  int entry;         // 1 to 55
  std::string text;  // the typed line, 0 to 255 bytes
};

struct RoundTripCase {
  std::vector<std::uint8_t> content;  // the file before the run
  std::vector<Rename> renames;        // in the order they are typed
  std::size_t block_size = 1;         // a second search reads with this
};

// The search done literally: one byte at a time from the scan start, each
// candidate compared byte by byte, stopping at the first read past the end.
std::optional<FilePosition> reference_search(const std::vector<std::uint8_t>& content);

// Writes the case's content to path, runs the case on it and returns one
// line for every rule it broke; empty when everything held.
std::vector<std::string> check_round_trip(const RoundTripCase& test_case,
                                          const std::filesystem::path& path);

// Builds a case from a source of choices, which the fuzzer feeds from its
// input and the property test from a seeded generator. Source provides
// `std::uint64_t pick(std::uint64_t low, std::uint64_t high)` (inclusive)
// and `std::string bytes(std::size_t count)`.
template <typename Source>
RoundTripCase make_case(Source& source) {
  constexpr std::string_view kPieces[] = {"?u/I", "?u/", "?u", "?", "u/I", "?u/i", "?U/I"};
  constexpr std::string_view kMarkerBytes = "?u/I";
  RoundTripCase test_case;

  // Mostly lengths around the scan start; now and then a tiny file.
  std::size_t length = 0;
  switch (source.pick(0, 15)) {
    case 0:
      length = source.pick(0, 16);
      break;
    case 1:
      length = 749'997 + source.pick(0, 8);
      break;
    default:
      length = 749'990 + source.pick(0, 2'200);
      break;
  }
  std::vector<std::uint8_t>& bytes = test_case.content;
  bytes.resize(length);

  // Filler: random bytes, with marker bytes mixed in from just before the scan
  // start at a rate the source chooses, so partial and whole markers turn up.
  // Far below the scan start a 4 KiB block repeats, which keeps long files
  // cheap to make.
  std::uint64_t state = source.pick(0, UINT64_MAX) | 1;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  constexpr std::size_t kMixedFrom = 749'974;  // 0-based
  std::uint8_t block[4'096];
  for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(next() >> 24);
  const std::size_t bulk = std::min(length, kMixedFrom);
  for (std::size_t i = 0; i < bulk; i += sizeof block) {
    std::copy_n(block, std::min(sizeof block, bulk - i),
                bytes.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const std::uint64_t marker_rate = source.pick(0, 8);  // in eighths
  for (std::size_t i = bulk; i < length; ++i) {
    const std::uint64_t r = next();
    const bool marker_byte = ((r >> 8) & 7) < marker_rate;
    bytes[i] = static_cast<std::uint8_t>(marker_byte ? kMarkerBytes[(r >> 4) & 3] : r >> 24);
  }

  // Whole or partial markers at chosen places: near the scan start, near the
  // end of the file or anywhere after 749990.
  const auto place = [&](std::size_t index, std::string_view text) {
    for (std::size_t j = 0; j < text.size() && index + j < length; ++j) {
      bytes[index + j] = static_cast<std::uint8_t>(text[j]);
    }
  };
  const std::uint64_t pieces = source.pick(0, 6);
  for (std::uint64_t n = 0; n < pieces && length > 0; ++n) {
    const std::string_view piece = kPieces[source.pick(0, std::size(kPieces) - 1)];
    std::size_t index = 0;
    switch (source.pick(0, 2)) {
      case 0:
        index = 749'995 + source.pick(0, 10);
        break;
      case 1:
        index = length - 1 - std::min<std::size_t>(length - 1, source.pick(0, 660));
        break;
      default:
        index = 749'990 + source.pick(0, 2'200);
        break;
    }
    place(index, piece);
  }
  // A run of raw bytes from the source.
  const std::size_t raw_at = 749'990 + source.pick(0, 2'200);
  place(raw_at, source.bytes(source.pick(0, 64)));

  // Renames of any length up to a whole typed line: the table cuts them.
  const std::uint64_t renames = source.pick(0, 12);
  for (std::uint64_t n = 0; n < renames; ++n) {
    const int entry = static_cast<int>(source.pick(1, kEntryCount));
    const auto width = static_cast<std::size_t>(field_spec(entry).width);
    const std::size_t size = source.pick(0, 1) == 0
                                 ? source.pick(0, width + 2)
                                 : source.pick(0, static_cast<std::size_t>(kMaxLineInput));
    test_case.renames.push_back(Rename{entry, source.bytes(size)});
  }

  constexpr std::size_t kBlockSizes[] = {1, 2, 3, 4, 5, 7, 64, 4'096};
  const std::uint64_t block_choice = source.pick(0, std::size(kBlockSizes));
  test_case.block_size = block_choice < std::size(kBlockSizes) ? kBlockSizes[block_choice]
                                                               : source.pick(1, 2'500);
  return test_case;
}

}  // namespace tibrask::test
