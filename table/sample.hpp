// Synthetic resource files made from our own data: deterministic filler,
// the marker after the scan start, and the 55 default names in their fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_file.hpp"

namespace tibrask {

struct SampleOptions {
  // 1-based position of the marker's "?"; must be >= 1.
  FilePosition marker_position = 800001;
  // Total file length; 0 means the table plus a short tail after field 55.
  std::int64_t size = 0;
  // Seed of the filler bytes; the filler never contains the marker.
  std::uint64_t seed = 1;
  // When false, the marker's four bytes are filler too and the file holds no
  // marker anywhere.
  bool include_marker = true;
  // When true, about one filler byte in 64 is "?" and none is "u", so that
  // "?" is common but still begins no marker: the case where a search that
  // looks for "?" alone stops often.
  bool dense_question_marks = false;
};

// Filler bytes after field 55 when size is 0.
inline constexpr std::int64_t kSampleTailLength = 16;

// The length of the sample file: size, or the end of the tail when size is 0.
std::int64_t sample_size(const SampleOptions& options);
// Bytes offset to offset + count - 1 (0-based) of the sample file.
void fill_sample(const SampleOptions& options, std::int64_t offset, std::uint8_t* out,
                 std::size_t count);
// size bytes of the filler alone for seed (not dense); it holds no "?" at
// all.
std::vector<std::uint8_t> make_filler(std::size_t size, std::uint64_t seed);

// The bytes of a sample file. When size cuts the table short, the file simply
// ends there.
std::vector<std::uint8_t> make_sample(const SampleOptions& options);
// Writes make_sample(options) to path, replacing what was there; throws
// std::runtime_error when the file cannot be written.
void write_sample(const std::string& path, const SampleOptions& options);

}  // namespace tibrask
