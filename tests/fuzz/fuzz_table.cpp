// Fuzz target: random resource files around the scan start and random
// renames, searched, loaded and saved for real; any rule broken aborts.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/fuzz/round_trip.hpp"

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

std::filesystem::path g_work_dir;
std::filesystem::path g_start_dir;

// Removes the working directory when the fuzzer exits.
void remove_work_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(g_work_dir, ignored);
}

}  // namespace

// Makes a fresh temporary directory for elma.res, since the save opens it in
// the current directory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tibrask-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("tibrask fuzz: temporary directory");
    std::abort();
  }
  g_work_dir = pattern;
  g_start_dir = std::filesystem::current_path();
  std::atexit(remove_work_dir);
  return 0;
}

// Builds a case from the input, runs it and aborts on any broken rule.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputSource source(data, size);
  const tibrask::testing::RoundTripCase test_case = tibrask::testing::make_case(source);
  // Only while the case runs: the fuzzer's own paths may be relative.
  if (chdir(g_work_dir.c_str()) != 0) std::abort();
  const std::vector<std::string> failures = tibrask::testing::check_round_trip(test_case);
  if (chdir(g_start_dir.c_str()) != 0) std::abort();
  if (!failures.empty()) {
    std::fprintf(stderr, "tibrask fuzz: %zu rule(s) broken (file of %zu bytes):\n",
                 failures.size(), test_case.content.size());
    for (const std::string& failure : failures) std::fprintf(stderr, "  %s\n", failure.c_str());
    remove_work_dir();
    std::abort();
  }
  return 0;
}
