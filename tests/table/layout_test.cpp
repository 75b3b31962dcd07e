#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <string_view>

#include "table/name_table.hpp"

namespace tibrask {
namespace {

struct LayoutRow {
  int entry;
  std::string_view name;
  int first;  // offset of the first byte from the base position
  int width;
  int last;  // offset of the last byte
};

constexpr LayoutRow kLayoutRows[] = {
    {1, "Warm Up", 0, 7, 6},
    {2, "Flat Track", 9, 10, 18},
    {8, "Tag", 85, 3, 87},
    {12, "Islands in the Sky", 132, 18, 149},
    {14, "Loop-de-Loop", 165, 12, 176},
    {15, "Serpents Tale", 179, 13, 191},
    {30, "Pipe", 352, 4, 355},
    {36, "Fruit in the Den", 424, 16, 439},
    {43, "He He", 504, 5, 508},
    {54, "Apple Harvest", 619, 13, 631},
    {55, "More Levels", 634, 11, 644},
};

TEST(Layout, RowsMatchTheFieldTable) {
  for (const LayoutRow& row : kLayoutRows) {
    SCOPED_TRACE(row.entry);
    const FieldSpec& field = field_spec(row.entry);
    EXPECT_EQ(field.number, row.entry);
    EXPECT_EQ(field.default_name, row.name);
    EXPECT_EQ(kDefaultNames[entry_index(row.entry)], row.name);
    EXPECT_EQ(field.offset, row.first);
    EXPECT_EQ(field.width, row.width);
    EXPECT_EQ(field.offset + field.width - 1, row.last);
  }
}

TEST(Layout, TotalsAndExtremes) {
  const int name_bytes = std::accumulate(kFieldSpecs.begin(), kFieldSpecs.end(), 0,
                                         [](int sum, const FieldSpec& s) { return sum + s.width; });
  EXPECT_EQ(name_bytes, 537);
  EXPECT_EQ(kNameBytes, 537);
  EXPECT_EQ(kTableExtent, 645);

  // Entry 8 is the only field of 3 bytes and entry 12 the only one of 18;
  // all others lie strictly between.
  for (const FieldSpec& field : kFieldSpecs) {
    SCOPED_TRACE(field.number);
    if (field.number == 8) {
      EXPECT_EQ(field.width, 3);
    } else if (field.number == 12) {
      EXPECT_EQ(field.width, 18);
    } else {
      EXPECT_GT(field.width, 3);
      EXPECT_LT(field.width, 18);
    }
  }
}

// A name is kept as set, cut to its field's width; the saved field text is
// the name padded with spaces to the width.
TEST(NameTable, SetNameCutsAndFieldTextPads) {
  using namespace std::string_literals;
  struct Case {
    int entry;
    std::string set;   // the text given to set_name
    std::string name;  // what name() gives back
    std::string text;  // what field_text() gives
  };
  const Case cases[] = {
      {1, "Warm Up", "Warm Up", "Warm Up"},              // exact width: no spaces
      {12, "abc", "abc", "abc" + std::string(15, ' ')},  // shorter: kept, padded
      {5, "", "", std::string(13, ' ')},                 // empty: all spaces
      {8, "Abcdef", "Abc", "Abc"},                       // longer: cut to the width
      {12, std::string(255, 'x'), std::string(18, 'x'), std::string(18, 'x')},  // a whole line
      {20, "  x", "  x", "  x        "},                // leading spaces kept
      {2, "ab  ", "ab  ", "ab" + std::string(8, ' ')},  // trailing spaces kept
      {3, "\0\xff\x1b tail\0\0"s, "\0\xff\x1b tail\0\0"s, "\0\xff\x1b tail\0\0"s},  // any bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    LevelNameTable table;
    table.set_name(c.entry, c.set);
    EXPECT_EQ(table.name(c.entry), c.name);
    EXPECT_EQ(field_text(table, c.entry), c.text);
  }
}

TEST(NameTable, EachEntryIsItsOwnAndTheLastSetWins) {
  LevelNameTable table;
  for (int k = 1; k <= kEntryCount; ++k) table.set_name(k, std::to_string(k) + "-name");
  table.set_name(30, "first");
  table.set_name(30, "no");
  for (int k = 1; k <= kEntryCount; ++k) {
    SCOPED_TRACE(k);
    const auto width = static_cast<std::size_t>(field_spec(k).width);
    EXPECT_EQ(table.name(k), k == 30 ? "no" : (std::to_string(k) + "-name").substr(0, width));
  }
  LevelNameTable other = table;
  EXPECT_EQ(other, table);
  other.set_name(55, "x");
  EXPECT_NE(other, table);
}

}  // namespace
}  // namespace tibrask
