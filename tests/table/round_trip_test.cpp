#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/files.hpp"
#include "tests/support/round_trip.hpp"

namespace tibrask {
namespace {

// Choices from a seeded generator, for the same cases the fuzzer builds.
class SeededSource {
 public:
  explicit SeededSource(std::uint64_t seed) : engine_(seed) {}
  // A uniform number from low to high.
  std::uint64_t pick(std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(engine_);
  }
  // count random bytes.
  std::string bytes(std::size_t count) {
    std::string text(count, '\0');
    for (char& c : text) c = static_cast<char>(pick(0, 255));
    return text;
  }

 private:
  std::mt19937_64 engine_;
};

// Random files around the scan start and random renames: the search agrees
// with the byte-by-byte one and the save changes nothing but the fields.
TEST(RoundTrip, RandomFilesKeepEveryByteOutsideTheFields) {
  constexpr std::uint64_t kSeed = 20240611;
  constexpr int kCases = 300;
  const test::TempDir dir;
  const std::string path = dir.file("elma.res");
  SeededSource source(kSeed);
  int found = 0;
  for (int n = 0; n < kCases; ++n) {
    const test::RoundTripCase test_case = test::make_case(source);
    SCOPED_TRACE("case " + std::to_string(n) + ", " + std::to_string(test_case.content.size()) +
                 " bytes");
    const std::vector<std::string> failures = test::check_round_trip(test_case, path);
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    if (!failures.empty()) break;
    if (test::reference_search(test_case.content)) ++found;
  }
  // The cases must reach the save often, or they would prove little.
  EXPECT_GT(found, kCases / 4);
}

}  // namespace
}  // namespace tibrask
