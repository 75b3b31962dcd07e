/*
 * Builds sample files in memory and checks their bytes against the marker search, the table loader
 * and the default names. Most tests call make_sample with chosen options and then look for the
 * marker in the result, either with the local literal scan or with the reference search. One test
 * also writes the sample to disk and reads it back through the real search and load. Marker and
 * table positions count from 1, while vector indexes and window offsets count from 0, so the
 * checks convert between the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "table/load_save.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/support/files.hpp"
#include "tests/support/round_trip.hpp"

namespace tibrask {
namespace {

// 1-based positions of every "?u/I" in bytes.
std::vector<FilePosition> markers_in(const std::vector<std::uint8_t>& bytes) {
  std::vector<FilePosition> found;
  // Adding to i, rather than subtracting from the unsigned size, keeps the bound right for input
  // shorter than the marker: the loop then never runs and the result is empty.
  for (std::size_t i = 0; i + kMarker.size() <= bytes.size(); ++i) {
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(i);
    if (std::equal(kMarker.begin(), kMarker.end(), at)) {
      found.push_back(static_cast<FilePosition>(i) + 1);
    }
  }
  return found;
}

TEST(Sample, HoldsOneMarkerAndTheDefaultNamesInTheirFields) {
  const test::TempDir dir;
  const std::string path = dir.file("elma.res");
  struct Case {
    FilePosition marker;
    std::uint64_t seed;
  };
  constexpr Case kCases[] = {{800'001, 1}, {750'001, 2}, {1'000'000, 99}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.marker);
    SampleOptions options;
    options.marker_position = c.marker;
    options.seed = c.seed;
    const std::vector<std::uint8_t> bytes = make_sample(options);
    // The marker position plus kBaseOffset is the 1-based base of the table, so adding the extent
    // less 1 gives the position of its last byte, which is also the byte count up to there; the
    // tail follows.
    EXPECT_EQ(static_cast<FilePosition>(bytes.size()),
              c.marker + kBaseOffset + kTableExtent - 1 + kSampleTailLength);
    EXPECT_EQ(markers_in(bytes), std::vector<FilePosition>{c.marker});
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '?'), 1) << "filler holds a '?'";

    write_sample(path, options);
    EXPECT_EQ(test::read_file_bytes(path), bytes);
    ByteFile files;
    const std::optional<FilePosition> base = find_table_read_only(files, path);
    // An empty result compares unequal and ends the test here, before *base is read.
    ASSERT_EQ(base, c.marker + kBaseOffset);
    const LevelNameTable table = load_names_read_only(files, path, *base, test::kTestLockWait);
    for (int k = 1; k <= kEntryCount; ++k)
      EXPECT_EQ(table.name(k), kDefaultNames[entry_index(k)]) << k;
  }
}

TEST(SampleBytes, SizeCutsOrExtendsTheSameBytes) {
  SampleOptions options;
  options.marker_position = 750'101;
  const std::vector<std::uint8_t> natural = make_sample(options);
  // The marker fills indexes 750100 to 750103, so size 750100 stops just before it and 750104 just
  // after it.
  for (const std::int64_t size : {1, 750'100, 750'104, 750'400, 751'000, 760'000}) {
    SCOPED_TRACE(size);
    options.size = size;
    const std::vector<std::uint8_t> bytes = make_sample(options);
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), size);
    const std::size_t common = std::min(bytes.size(), natural.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(common),
                           natural.begin()));
    // Zero is allowed because the shortest sizes cut the marker off.
    EXPECT_LE(markers_in(bytes).size(), 1u);
  }
}

TEST(SampleBytes, DeterministicPerSeedAndMadeInAnyPieces) {
  SampleOptions options;
  options.marker_position = 750'001;
  options.size = 760'000;
  const std::vector<std::uint8_t> bytes = make_sample(options);
  EXPECT_EQ(make_sample(options), bytes);
  SampleOptions other = options;
  other.seed = 2;
  const std::vector<std::uint8_t> reseeded = make_sample(other);
  EXPECT_NE(reseeded, bytes);
  EXPECT_EQ(markers_in(reseeded), std::vector<FilePosition>{750'001});

  // Windows that start inside a filler word, on the marker and on the names.
  struct Window {
    std::int64_t offset;
    std::size_t count;
  };
  // Offsets count from 0, so the marker starts at 750000: the window at 749998 covers it whole
  // with bytes on both sides, and the one at 750004 starts right behind it.
  constexpr Window kWindows[] = {{0, 1}, {3, 13}, {749'998, 9}, {750'004, 300}, {750'640, 100}};
  for (const Window& w : kWindows) {
    std::vector<std::uint8_t> piece(w.count);
    fill_sample(options, w.offset, piece.data(), piece.size());
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), bytes.begin() + w.offset)) << w.offset;
  }
}

TEST(SampleBytes, WithoutTheMarkerNothingIsFound) {
  SampleOptions options;
  options.include_marker = false;
  const std::vector<std::uint8_t> bytes = make_sample(options);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '?'), 0);
  EXPECT_EQ(test::reference_search(bytes), std::nullopt);
}

// Dense filler: "?" common (about one byte in 64), yet the one marker is
// still the only one, where it was put; the same names around it.
TEST(SampleBytes, DenseFillerHasCommonQuestionMarksButOneMarker) {
  SampleOptions options;
  options.marker_position = 750'001;
  options.size = 1'000'000;
  const std::vector<std::uint8_t> plain = make_sample(options);
  options.dense_question_marks = true;
  const std::vector<std::uint8_t> dense = make_sample(options);
  ASSERT_EQ(dense.size(), plain.size());
  const auto marks = std::count(dense.begin(), dense.end(), '?');
  // One in 64 of a million bytes is about 15,600, well between the limits of 10,000 and 25,000.
  EXPECT_GT(marks, 1'000'000 / 100);
  EXPECT_LT(marks, 1'000'000 / 40);
  EXPECT_EQ(markers_in(dense), std::vector<FilePosition>{750'001});
  EXPECT_EQ(test::reference_search(dense), 750'001 + kBaseOffset);
  for (int k = 1; k <= kEntryCount; ++k) {
    // 750000 is the marker's 1-based position less 1, which makes the sum an index.
    const auto at = static_cast<std::ptrdiff_t>(750'000 + kBaseOffset + field_spec(k).offset);
    const std::string_view name = kDefaultNames[entry_index(k)];
    EXPECT_TRUE(std::equal(name.begin(), name.end(), dense.begin() + at)) << k;
  }
}

}  // namespace
}  // namespace tibrask
