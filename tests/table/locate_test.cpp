#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/load_save.hpp"
#include "table/locate.hpp"
#include "table/name_table.hpp"
#include "tests/support/files.hpp"
#include "tests/support/round_trip.hpp"
#include "tests/table/search_fixture.hpp"

namespace tibrask {
namespace {

using test::file_with;
using test::Piece;

// First position of the second block that locate_table reads.
constexpr FilePosition kSecondBlock = kScanStart + static_cast<FilePosition>(kSearchBlockSize);

const std::string kRunOfIThenThreeMarkerBytes = std::string(197, 'I') + "?u/";

struct SearchCase {
  const char* name;
  std::int64_t size;
  std::vector<Piece> pieces;
  std::optional<FilePosition> base;
  std::string_view background = {};  // repeated under the pieces; filler when empty
};

// The search fixtures and the base position each must give.
const std::vector<SearchCase>& search_cases() {
  static const std::vector<SearchCase> cases = {
      {"empty file", 0, {}, std::nullopt},
      {"short file with a marker", 1'000, {{500, "?u/I"}}, std::nullopt},
      {"exactly 750000 bytes ending with a marker", 750'000, {{749'997, "?u/I"}}, std::nullopt},
      {"marker at the scan start", 751'000, {{750'001, "?u/I"}}, 750'006},
      {"marker at 750000 only", 751'000, {{750'000, "?u/I"}}, std::nullopt},
      {"marker across the scan start", 751'000, {{749'999, "?u/I"}}, std::nullopt},
      {"marker at 750000, then a later one",
       751'000,
       {{750'000, "?u/I"}, {750'400, "?u/I"}},
       750'405},
      {"a question mark before the marker", 751'000, {{750'500, "??u/I"}}, 750'506},
      {"three marker bytes before the marker", 751'000, {{750'500, "?u/?u/I"}}, 750'508},
      {"two markers: the first counts", 751'000, {{750'300, "?u/I"}, {750'200, "?u/I"}}, 750'205},
      {"near misses only",
       751'000,
       {{750'100, "?u/i"},
        {750'200, "?U/I"},
        {750'300, "u/I"},
        {750'400, "?u/ I"},
        {750'500, "?u?u/x"}},
       std::nullopt},
      {"a zero byte is ordinary content",
       751'000,
       {{750'010, std::string_view("\0?u/I", 5)}},
       750'016},
      {"file ending with the marker", 750'500, {{750'497, "?u/I"}}, 750'502},
      {"file of 750004 bytes ending with the marker", 750'004, {{750'001, "?u/I"}}, 750'006},
      {"file ending with three marker bytes", 750'500, {{750'498, "?u/"}}, std::nullopt},
      {"file ending one byte into the scan", 750'001, {{750'001, "?"}}, std::nullopt},
      // A search that looked one byte past what it read would see an "I"
      // left in its buffer from an earlier block here.
      {"file ending with three marker bytes after a run of I",
       751'000,
       {{750'801, kRunOfIThenThreeMarkerBytes}},
       std::nullopt},
      // Across the edge between the first and the second block read.
      {"marker three bytes before the block edge",
       1'800'000,
       {{kSecondBlock - 3, "?u/I"}},
       kSecondBlock + 2},
      {"marker two bytes before the block edge",
       1'800'000,
       {{kSecondBlock - 2, "?u/I"}},
       kSecondBlock + 3},
      {"marker one byte before the block edge",
       1'800'000,
       {{kSecondBlock - 1, "?u/I"}},
       kSecondBlock + 4},
      {"marker right after the block edge", 1'800'000, {{kSecondBlock, "?u/I"}}, kSecondBlock + 5},
      {"question mark before a marker across the edge",
       1'800'000,
       {{kSecondBlock - 3, "??u/I"}},
       kSecondBlock + 3},
      {"file ending at the block edge with the marker",
       kSecondBlock - 1,
       {{kSecondBlock - 4, "?u/I"}},
       kSecondBlock + 1},
      {"file ending past the block edge with three marker bytes",
       kSecondBlock + 1,
       {{kSecondBlock - 1, "?u/"}},
       std::nullopt},
      {"no marker over two blocks", 1'800'000, {}, std::nullopt},
      // Where "?" is common the search leaves memchr for the vector scans;
      // the same edges again there.
      {"? everywhere: marker at the scan start", 751'000, {{750'001, "?u/I"}}, 750'006, "?"},
      {"? everywhere: marker at 750000 only", 751'000, {{750'000, "?u/I"}}, std::nullopt, "?"},
      {"? everywhere: file ending with the marker", 750'500, {{750'497, "?u/I"}}, 750'502, "?"},
      {"? everywhere: file ending with three marker bytes",
       750'500,
       {{750'498, "?u/"}},
       std::nullopt,
       "?"},
      // Every "?" passes the first-and-last-byte test, and every block read
      // leaves an "I" where a look past the end could find it.
      {"?I everywhere: file ending with three marker bytes",
       751'000,
       {{750'998, "?u/"}},
       std::nullopt,
       "?I"},
      {"?I everywhere: marker in the middle", 751'000, {{750'600, "?u/I"}}, 750'605, "?I"},
      {"?u/X everywhere: no marker", 751'000, {}, std::nullopt, "?u/X"},
      {"?x/I everywhere: marker in the middle", 751'000, {{750'601, "?u/I"}}, 750'606, "?x/I"},
      {"? everywhere: marker three bytes before the block edge",
       1'800'000,
       {{kSecondBlock - 3, "?u/I"}},
       kSecondBlock + 2,
       "?"},
      {"? everywhere: marker two bytes before the block edge",
       1'800'000,
       {{kSecondBlock - 2, "?u/I"}},
       kSecondBlock + 3,
       "?"},
      {"? everywhere: marker one byte before the block edge",
       1'800'000,
       {{kSecondBlock - 1, "?u/I"}},
       kSecondBlock + 4,
       "?"},
      {"? everywhere: marker right after the block edge",
       1'800'000,
       {{kSecondBlock, "?u/I"}},
       kSecondBlock + 5,
       "?"},
      {"?x/I everywhere: marker across the block edge",
       1'800'000,
       {{kSecondBlock - 2, "?u/I"}},
       kSecondBlock + 3,
       "?x/I"},
      {"? everywhere: file ending at the block edge with the marker",
       kSecondBlock - 1,
       {{kSecondBlock - 4, "?u/I"}},
       kSecondBlock + 1,
       "?"},
      {"? everywhere: file ending past the block edge with three marker bytes",
       kSecondBlock + 1,
       {{kSecondBlock - 1, "?u/"}},
       std::nullopt,
       "?"},
      {"?u/X everywhere: no marker over two blocks", 1'800'000, {}, std::nullopt, "?u/X"},
      {"?x/I everywhere: no marker over two blocks", 1'800'000, {}, std::nullopt, "?x/I"},
  };
  return cases;
}

TEST(Search, FindsTheFirstWholeMarkerFromTheScanStart) {
  const test::TempDir dir;
  const std::string path = dir.file("elma.res");
  for (const SearchCase& c : search_cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = file_with(c.size, c.pieces, c.background);
    test::write_file_bytes(path, bytes);
    // The literal byte-by-byte search agrees with the table of cases.
    EXPECT_EQ(test::reference_search(bytes), c.base);

    // Small blocks put every marker across block edges somewhere; on the
    // large files they would take a million reads, so those use larger ones.
    const std::vector<std::size_t> block_sizes =
        c.size > 800'000 ? std::vector<std::size_t>{kSearchBlockSize, 4'096, 1'000}
                         : std::vector<std::size_t>{kSearchBlockSize, 1, 2, 3, 4, 5, 7, 64};
    for (const std::size_t block_size : block_sizes) {
      SCOPED_TRACE("block size " + std::to_string(block_size));
      ByteFile files;
      files.open_bytes(path, kResourceFileNumber);
      const std::optional<FilePosition> found =
          block_size == kSearchBlockSize
              ? locate_table(files, kResourceFileNumber)
              : locate_table_in_blocks(files, kResourceFileNumber, block_size);
      EXPECT_EQ(found, c.base);
      EXPECT_TRUE(files.is_open(kResourceFileNumber)) << "the search must not close the file";
    }
    // find_table_read_only opens the file itself and closes it again.
    ByteFile files;
    EXPECT_EQ(find_table_read_only(files, path), c.base);
    EXPECT_FALSE(files.is_open(kResourceFileNumber));
    EXPECT_EQ(test::read_file_bytes(path), bytes) << "the search changed the file";
  }
}

// The search asks the byte file's check once before each block and gives up
// as soon as it says so, whatever the rest of the file holds.
TEST(Search, GivesUpWhenTheByteFilesCheckSaysSo) {
  const test::TempDir dir;
  const std::string path = dir.file("elma.res");
  constexpr std::size_t kBlock = 4'096;
  // The marker in the fourth block read.
  const FilePosition marker = kScanStart + 3 * static_cast<FilePosition>(kBlock) + 10;
  test::write_file_bytes(path, file_with(marker + 100, {{marker, "?u/I"}}));
  struct Case {
    int asks_before_giving_up;  // the check says "give up" at this ask
    std::optional<FilePosition> base;
  };
  const Case cases[] = {{1, std::nullopt}, {4, std::nullopt}, {5, marker + kBaseOffset}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asks_before_giving_up);
    ByteFile files;
    int asks = 0;
    files.set_give_up([&] { return ++asks >= c.asks_before_giving_up; });
    files.open_read_only(path, kResourceFileNumber);
    EXPECT_EQ(locate_table_in_blocks(files, kResourceFileNumber, kBlock), c.base);
    EXPECT_EQ(asks, std::min(c.asks_before_giving_up, 4));
  }
}

}  // namespace
}  // namespace tibrask
