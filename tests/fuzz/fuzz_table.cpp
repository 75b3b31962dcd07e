// Fuzz target: random resource files around the scan start and random
// renames, searched, loaded and saved for real; any rule broken aborts. Each
// marker scan this processor can run also searches the bytes from the scan
// start, which the case mixes with marker bytes up to a quarter "?".
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "table/locate.hpp"
#include "table/scan.hpp"
#include "tests/support/files.hpp"
#include "tests/support/round_trip.hpp"

namespace {

// Choices drawn from the fuzzer's input.
class InputSource {
 public:
  InputSource(const std::uint8_t* data, std::size_t size) : provider_(data, size) {}
  // A number from low to high; low once the input is used up.
  std::uint64_t pick(std::uint64_t low, std::uint64_t high) {
    return provider_.ConsumeIntegralInRange<std::uint64_t>(low, high);
  }
  // Up to count bytes of the input.
  std::string bytes(std::size_t count) { return provider_.ConsumeBytesAsString(count); }

 private:
  FuzzedDataProvider provider_;
};

// The folder of the file every case is written to; removed at exit, and
// before an abort.
std::unique_ptr<tibrask::test::TempDir> g_work_dir;

// Removes the working folder when the fuzzer exits.
void remove_work_dir() { g_work_dir.reset(); }

// Every scan over the content from the scan start against the byte-by-byte
// search; one line for each that disagrees.
void check_scans(const std::vector<std::uint8_t>& content, std::vector<std::string>& failures) {
  using namespace tibrask;
  const std::optional<FilePosition> expected = test::reference_search(content);
  const std::size_t start = std::min(content.size(), static_cast<std::size_t>(kScanStart - 1));
  const std::size_t size = content.size() - start;
  for (const MarkerScan scan : available_marker_scans()) {
    const std::size_t at = find_marker(content.data() + start, size, scan);
    const std::optional<FilePosition> found =
        at == size
            ? std::nullopt
            : std::optional<FilePosition>(static_cast<FilePosition>(start + at + 1) + kBaseOffset);
    if (found != expected) {
      failures.push_back("marker scan " + std::to_string(static_cast<int>(scan)) + ": " +
                         (found ? std::to_string(*found) : "not found") +
                         ", byte by byte: " + (expected ? std::to_string(*expected) : "not found"));
    }
  }
}

}  // namespace

// Makes the working folder once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  try {
    g_work_dir = std::make_unique<tibrask::test::TempDir>();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tibrask fuzz: temporary folder: %s\n", error.what());
    std::abort();
  }
  std::atexit(remove_work_dir);
  return 0;
}

// Builds a case from the input, runs it and aborts on any broken rule.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputSource source(data, size);
  const tibrask::test::RoundTripCase test_case = tibrask::test::make_case(source);
  std::vector<std::string> failures =
      tibrask::test::check_round_trip(test_case, g_work_dir->file("elma.res"));
  check_scans(test_case.content, failures);
  if (!failures.empty()) {
    std::fprintf(stderr, "tibrask fuzz: %zu rule(s) broken (file of %zu bytes):\n", failures.size(),
                 test_case.content.size());
    for (const std::string& failure : failures) std::fprintf(stderr, "  %s\n", failure.c_str());
    remove_work_dir();
    std::abort();
  }
  return 0;
}
