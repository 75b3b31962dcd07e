// The real program's --list without a terminal: into a full disk, and
// --list then --apply round-tripping every byte of the fields.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/e2e/cli_folders.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;
using test::read_file_bytes;
using test::write_file_bytes;

TEST(CommandLine, ListToAFullDiskIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  CaseDir dir;
  const CliRun run = run_cli({"--list"}, dir.dir.path(), "", "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tibrask: standard output: No space left on device\n");
}

// The first byte of entry k's field in a sample file, 0-based.
std::size_t field_start(int entry) {
  return static_cast<std::size_t>(SampleOptions{}.marker_position - 1 + kBaseOffset +
                                  field_spec(entry).offset);
}

// The sample with every field filled with random bytes of every value,
// written straight into the file.
std::vector<std::uint8_t> random_fields(std::vector<std::uint8_t> bytes, std::mt19937_64& engine) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (const FieldSpec& field : kFieldSpecs) {
    const std::size_t first = field_start(field.number);
    const int spaces = byte(engine) % 3 == 0 ? byte(engine) % (field.width + 1) : 0;
    for (int i = 0; i < field.width; ++i) {
      bytes[first + static_cast<std::size_t>(i)] =
          i >= field.width - spaces ? ' ' : static_cast<std::uint8_t>(byte(engine));
    }
  }
  return bytes;
}

// --list then --apply through the real program: the file it came from stays
// byte-identical, and a fresh sample takes on exactly the listed fields.
TEST(CommandLine, ListThenApplyRoundTripsEveryByte) {
  std::mt19937_64 engine(1010);
  for (int n = 0; n < 25; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    CaseDir dir;
    const std::vector<std::uint8_t> original = random_fields(dir.sample, engine);
    write_file_bytes(dir.dir.file("elma.res"), original);
    const CliRun list = run_cli({"--list"}, dir.dir.path(), "", dir.dir.file("names.txt"));
    ASSERT_EQ(list.status, 0) << list.err;
    // A list that changes nothing does not even rewrite the file.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(dir.dir.file("elma.res"), long_ago);
    const CliRun same = run_cli({"--apply", "names.txt"}, dir.dir.path());
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(read_file_bytes(dir.dir.file("elma.res")), original);
    EXPECT_EQ(fs::last_write_time(dir.dir.file("elma.res")), long_ago);
    const CliRun other = run_cli({"--apply", "../names.txt"}, dir.dir.file("game"));
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.err, "");
    EXPECT_EQ(read_file_bytes(dir.dir.file("game/elma.res")), original);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tibrask::e2e
