#include "table/sample.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "table/name_table.hpp"

namespace tibrask {

namespace {

// Stands in for a "?" drawn by the generator, so the marker cannot form.
constexpr std::uint8_t kQuestionMarkStandIn = '>';
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

// splitmix64: a well-mixed 64-bit value for each counter value.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E37'79B9'7F4A'7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58'476D'1CE4'E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D0'49BB'1331'11EBULL;
  return x ^ (x >> 31);
}

// Stands in for a "u" in dense filler, so that no "?" there begins a marker.
constexpr std::uint8_t kSecondByteStandIn = 'v';

// A filler byte drawn by the generator as it lands in the file: a drawn "?"
// never, and in dense filler each byte below 4 a "?" and a "u" never.
std::uint8_t filler_byte(std::uint8_t drawn, bool dense) {
  if (drawn == kMarker[0]) return kQuestionMarkStandIn;
  if (!dense) return drawn;
  if (drawn < 4) return static_cast<std::uint8_t>(kMarker[0]);
  return drawn == kMarker[1] ? kSecondByteStandIn : drawn;
}

// Filler bytes for 0-based indices offset to offset + count - 1. Each byte
// depends only on the seed and its index, so any range can be made alone.
void fill_filler(std::uint64_t seed, bool dense, std::int64_t offset, std::uint8_t* out,
                 std::size_t count) {
  const std::uint64_t key = mix(seed);
  std::uint64_t index = static_cast<std::uint64_t>(offset);
  for (std::size_t i = 0; i < count;) {
    const std::uint64_t word = mix(key ^ (index / 8));
    for (auto lane = static_cast<unsigned>(index % 8); lane < 8 && i < count;
         ++lane, ++i, ++index) {
      out[i] = filler_byte(static_cast<std::uint8_t>(word >> (8 * lane)), dense);
    }
  }
}

// Copies the part of text that starts at 0-based file index start into the
// window [offset, offset + count) of out.
void overlay(std::int64_t start, std::string_view text, std::int64_t offset, std::uint8_t* out,
             std::size_t count) {
  const std::int64_t end = start + static_cast<std::int64_t>(text.size());
  const std::int64_t window_end = offset + static_cast<std::int64_t>(count);
  const std::int64_t from = std::max(start, offset);
  const std::int64_t to = std::min(end, window_end);
  for (std::int64_t i = from; i < to; ++i) {
    out[i - offset] = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i - start)]);
  }
}

}  // namespace

std::int64_t sample_size(const SampleOptions& options) {
  if (options.size > 0) return options.size;
  return options.marker_position - 1 + kBaseOffset + kTableExtent + kSampleTailLength;
}

// Filler everywhere, then the marker and the default names where they fall
// inside the window.
void fill_sample(const SampleOptions& options, std::int64_t offset, std::uint8_t* out,
                 std::size_t count) {
  fill_filler(options.seed, options.dense_question_marks, offset, out, count);
  const std::int64_t marker_index = options.marker_position - 1;
  if (options.include_marker) overlay(marker_index, kMarker, offset, out, count);
  const std::int64_t base_index = marker_index + kBaseOffset;
  for (const FieldSpec& field : kFieldSpecs) {
    overlay(base_index + field.offset, field.default_name, offset, out, count);
  }
}

std::vector<std::uint8_t> make_filler(std::size_t size, std::uint64_t seed) {
  std::vector<std::uint8_t> bytes(size);
  fill_filler(seed, false, 0, bytes.data(), bytes.size());
  return bytes;
}

std::vector<std::uint8_t> make_sample(const SampleOptions& options) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sample_size(options)));
  fill_sample(options, 0, bytes.data(), bytes.size());
  return bytes;
}

// In chunks, so that large files need little memory.
void write_sample(const std::string& path, const SampleOptions& options) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw std::runtime_error(path + ": " + std::strerror(errno));
  }
  const std::int64_t size = sample_size(options);
  std::vector<std::uint8_t> chunk(kWriteChunk);
  bool ok = true;
  for (std::int64_t offset = 0; ok && offset < size;
       offset += static_cast<std::int64_t>(kWriteChunk)) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, kWriteChunk));
    fill_sample(options, offset, chunk.data(), count);
    ok = std::fwrite(chunk.data(), 1, count, file) == count;
  }
  const int error = errno;
  if (std::fclose(file) != 0 || !ok) {
    throw std::runtime_error(path + ": " + std::strerror(ok ? errno : error));
  }
}

}  // namespace tibrask
