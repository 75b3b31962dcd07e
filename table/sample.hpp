// Synthetic resource files made from our own data: deterministic filler,
// the marker after the scan start, and the 55 default names in their fields.
#pragma once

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
};

// The bytes of a sample file. When size cuts the table short, the file simply
// ends there.
std::vector<std::uint8_t> make_sample(const SampleOptions& options);
// Writes make_sample(options) to path, replacing what was there.
void write_sample(const std::string& path, const SampleOptions& options);

}  // namespace tibrask
