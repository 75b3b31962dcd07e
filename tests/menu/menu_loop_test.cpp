#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "menu_test_support.hpp"
#include "table/sample.hpp"

namespace tibrask::test {
namespace {

const std::string kUp = extended_key(scan::kUp);
const std::string kDown = extended_key(scan::kDown);
const std::string kLeft = extended_key(scan::kLeft);
const std::string kRight = extended_key(scan::kRight);
const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

// ---------------------------------------------------------------------------
// The arrow rules

// Every selection from first to last goes to after (or, when after is 0, moves
// by delta) on the key.
struct ArrowRule {
  const char* name;
  const std::string* key;
  int first;
  int last;
  int delta;
  int after;
};

const ArrowRule kArrowRules[] = {
    {"Up on 1", &kUp, 1, 1, 0, 1},
    {"Up on 2-56", &kUp, 2, 56, -1, 0},
    {"Down on 1-55", &kDown, 1, 55, +1, 0},
    {"Down on 56", &kDown, 56, 56, 0, 56},
    {"Left on 1-19", &kLeft, 1, 19, 0, 0},
    {"Left on 20-55", &kLeft, 20, 55, -19, 0},
    {"Left on 56", &kLeft, 56, 56, 0, 38},
    {"Right on 1-36", &kRight, 1, 36, +19, 0},
    {"Right on 37", &kRight, 37, 37, 0, 37},
    {"Right on 38", &kRight, 38, 38, 0, 56},
    {"Right on 39-56", &kRight, 39, 56, 0, 0},
};

TEST(NextSelection, FollowsTheArrowRulesForEverySelection) {
  for (const ArrowRule& rule : kArrowRules) {
    for (int s = rule.first; s <= rule.last; ++s) {
      const int expected = rule.after != 0 ? rule.after : s + rule.delta;
      EXPECT_EQ(next_selection(*rule.key, s), expected) << rule.name << ", from " << s;
    }
  }
}

struct EdgeCase {
  const std::string* key;
  int before;
  int after;
};

// The moves between menu columns and onto and off "Done".
const EdgeCase kEdgeCases[] = {
    {&kDown, 19, 20}, {&kDown, 38, 39}, {&kUp, 39, 38}, {&kUp, 20, 19},
    {&kDown, 55, 56}, {&kUp, 56, 55},   {&kLeft, 56, 38}, {&kRight, 38, 56},
    {&kRight, 37, 37}, {&kLeft, 39, 20}, {&kRight, 18, 37}, {&kLeft, 55, 36},
};

TEST(NextSelection, CrossesColumnsAndReachesDone) {
  for (const EdgeCase& c : kEdgeCases) {
    EXPECT_EQ(next_selection(*c.key, c.before), c.after)
        << "scan " << int(static_cast<unsigned char>((*c.key)[1])) << " from " << c.before;
  }
}

// Key strings that are not one of the four arrows, exactly.
const std::string kOtherKeys[] = {
    extended_key(scan::kF1),
    extended_key(scan::kF1 + 9),
    extended_key(scan::kF12),
    extended_key(scan::kHome),
    extended_key(scan::kEnd),
    extended_key(scan::kPageUp),
    extended_key(scan::kPageDown),
    extended_key(scan::kInsert),
    extended_key(scan::kDelete),
    "a", "Z", "5", " ", "\t", "\b", kEnter, kEsc,
    "H", "P", "K", "M",                     // the scan codes without the 0
    std::string("\0", 1),                   // a lone 0
    std::string("\0H\0", 3),                // too long
    std::string("\0PP", 3),
    std::string("\xE0H"),                   // another prefix
    "\x1b[A",                               // an escape sequence
};

TEST(NextSelection, IgnoresEveryOtherKey) {
  for (const std::string& key : kOtherKeys) {
    for (int s = 1; s <= kItemCount; ++s) {
      EXPECT_EQ(next_selection(key, s), s) << "key of " << key.size() << " bytes from " << s;
    }
  }
}

// ---------------------------------------------------------------------------
// The repaint

struct RepaintCase {
  int selection;
  std::vector<int> items;  // in writing order; the selection is the highlighted one
};

const RepaintCase kRepaintCases[] = {
    {1, {1, 20, 2}},
    {2, {1, 2, 21, 3}},
    {10, {9, 10, 29, 11}},
    {18, {17, 18, 37, 19}},
    {19, {18, 19, 38, 20}},
    {20, {19, 1, 20, 39, 21}},
    {21, {20, 2, 21, 40, 22}},
    {30, {29, 11, 30, 49, 31}},
    {36, {35, 17, 36, 55, 37}},
    {37, {36, 18, 37, 38}},
    {38, {37, 19, 38, 56, 39}},
    {39, {38, 20, 39, 40}},
    {40, {39, 21, 40, 41}},
    {47, {46, 28, 47, 48}},
    {54, {53, 35, 54, 55}},
    {55, {54, 36, 55, 56}},
    {56, {55, 38, 56}},
};

constexpr int kUnwritten = 3;

// The items whose cells differ between two screens, with their new colour.
std::vector<std::pair<int, int>> changed_items(const Screen& before, const Screen& after,
                                               const LevelNameTable& table) {
  std::vector<std::pair<int, int>> changed;
  for (int k = 1; k <= kItemCount; ++k) {
    const ItemPosition at = item_position(k);
    const std::size_t length = item_text(table, k).size();
    for (std::size_t i = 0; i < length; ++i) {
      const int column = at.column + static_cast<int>(i);
      if (!(before.at(at.row, column) == after.at(at.row, column))) {
        changed.emplace_back(k, after.at(at.row, at.column).colour);
        break;
      }
    }
  }
  return changed;
}

TEST(RepaintNeighbourhood, WritesTheNeighboursInOrderWithTheSelectionHighlighted) {
  const LevelNameTable table = default_table();
  for (const RepaintCase& c : kRepaintCases) {
    SCOPED_TRACE("selection " + std::to_string(c.selection));
    ConsoleRig rig;
    rig.console.clear_screen();
    draw_menu(rig.console, table);
    // Every item in a colour the menu never uses, so each write shows.
    rig.console.set_foreground(kUnwritten);
    for (int k = 1; k <= kItemCount; ++k) {
      rig.console.move_cursor(item_position(k).row, item_position(k).column);
      rig.console.write_line(item_text(table, k));
    }
    const Screen before = rig.console.screen();
    rig.keys.keep_shows = true;

    repaint_neighbourhood(rig.console, table, c.selection);

    // One shown screen per write; each must change exactly the next item.
    std::vector<std::pair<int, int>> writes;
    const Screen* previous = &before;
    for (const Screen& shown : rig.keys.shows) {
      for (const auto& w : changed_items(*previous, shown, table)) writes.push_back(w);
      previous = &shown;
    }
    std::vector<std::pair<int, int>> expected;
    for (int k : c.items) {
      expected.emplace_back(k, k == c.selection ? kHighlightColour : kItemColour);
    }
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(rig.keys.shows.size(), c.items.size());

    // Nothing else moved: the other items still show in the untouched colour,
    // and every written item holds its own text.
    const Screen& screen = rig.console.screen();
    for (int k = 1; k <= kItemCount; ++k) {
      const bool written = std::find(c.items.begin(), c.items.end(), k) != c.items.end();
      const int colour = !written ? kUnwritten : k == c.selection ? kHighlightColour : kItemColour;
      EXPECT_TRUE(item_in_colour(screen, table, k, colour)) << "item " << k;
      const ItemPosition at = item_position(k);
      EXPECT_EQ(cells_text(screen, at.row, at.column, item_text(table, k).size()),
                item_text(table, k));
    }
    EXPECT_EQ(rig.console.foreground(), c.selection == kDoneItem ? kHighlightColour : kItemColour);
  }
}

// ---------------------------------------------------------------------------
// The loop, driven by a key script

// A menu on screen, ready for the loop.
struct MenuRig : ConsoleRig {
  LevelNameTable table = default_table();

  MenuRig() {
    console.clear_screen();
    draw_menu(console, table);
  }

  // Runs the loop until the script runs out; fails if it ends any other way.
  void run_until_script_ends() {
    try {
      run_menu_loop(console, files, table, 0);
    } catch (const ScriptExhausted&) {
      return;
    }
  }

  std::vector<int> highlighted() const { return highlighted_items(console.screen(), table); }
};

// "U", "D", "L", "R" for the arrows; anything else one key per character.
std::vector<std::string> arrows(std::string_view moves) {
  std::vector<std::string> keys;
  for (char m : moves) {
    switch (m) {
      case 'U': keys.push_back(kUp); break;
      case 'D': keys.push_back(kDown); break;
      case 'L': keys.push_back(kLeft); break;
      case 'R': keys.push_back(kRight); break;
      default: keys.emplace_back(1, m);
    }
  }
  return keys;
}

TEST(MenuLoop, FirstPassHighlightsItemOneAndWaitsForAKey) {
  MenuRig rig;
  rig.run_until_script_ends();
  EXPECT_EQ(rig.highlighted(), std::vector<int>{1});
  EXPECT_EQ(rig.keys.script.discards, 1);
}

TEST(MenuLoop, DropsKeysTypedBeforeItStarts) {
  MenuRig rig;
  // Typed ahead: would move to 39 and open the prompt.
  for (const std::string& key : arrows("RRD")) rig.keys.script.type(key);
  rig.keys.script.type(kEnter);
  rig.keys.script.gap();
  rig.keys.script.type(kDown);
  rig.run_until_script_ends();
  EXPECT_EQ(rig.highlighted(), std::vector<int>{2});
  EXPECT_EQ(rig.table.entry(40).label, "40. Double Trouble");
}

struct Walk {
  const char* moves;
  int expected;
};

constexpr Walk kWalks[] = {
    {"UUU", 1},
    {"LLL", 1},
    {"DDD", 4},
    {"RR", 39},
    {"RRRRR", 39},
    {"RRDDDDDDDDDDDDDDDD", 55},
    {"RRDDDDDDDDDDDDDDDDD", 56},
    {"RRDDDDDDDDDDDDDDDDDDD", 56},
    {"RRDDDDDDDDDDDDDDDDDL", 38},
    {"RRDDDDDDDDDDDDDDDDDLR", 56},
    {"RRDDDDDDDDDDDDDDDDDU", 55},
    {"DDDDDDDDDDDDDDDDDDR", 38},
    {"DDDDDDDDDDDDDDDDDDD", 20},
    {"RDDDDDDDDDDDDDDDDD", 37},
    {"RDDDDDDDDDDDDDDDDDR", 37},
    {"RDDDDDDDDDDDDDDDDDL", 18},
    {"RRUL", 19},
    {"RRLL", 1},
};

TEST(MenuLoop, ArrowWalksEndWithExactlyOneItemHighlighted) {
  for (const Walk& walk : kWalks) {
    SCOPED_TRACE(walk.moves);
    MenuRig rig;
    rig.keys.script.gap();  // the keys come after the loop has started
    for (const std::string& key : arrows(walk.moves)) rig.keys.script.type(key);
    rig.run_until_script_ends();
    EXPECT_EQ(rig.highlighted(), std::vector<int>{walk.expected});
    for (int k = 1; k <= kItemCount; ++k) {
      if (k != walk.expected) {
        EXPECT_TRUE(item_in_colour(rig.console.screen(), rig.table, k, kItemColour)) << k;
      }
    }
  }
}

TEST(MenuLoop, IdlesBetweenKeysAndHandlesThemInOrder) {
  MenuRig rig;
  rig.keys.script.gap();
  rig.keys.script.type(kRight);
  rig.keys.script.gap();
  rig.keys.script.gap();
  rig.keys.script.type(kDown);
  rig.keys.script.type(kLeft);
  rig.keys.script.gap();
  rig.run_until_script_ends();
  EXPECT_EQ(rig.highlighted(), std::vector<int>{2});
}

TEST(MenuLoop, IgnoresKeysOtherThanArrowsEnterAndEsc) {
  MenuRig rig;
  rig.keys.script.gap();
  rig.keys.script.type(kDown);
  for (const std::string& key : kOtherKeys) {
    if (key[0] != '\r' && key[0] != '\x1b') rig.keys.script.type(key);
  }
  rig.run_until_script_ends();
  EXPECT_EQ(rig.highlighted(), std::vector<int>{2});
  EXPECT_EQ(rig.table.entry(2).label, "02. Flat Track");
  for (const Screen& screen : rig.keys.at_reads) EXPECT_FALSE(screen.cursor_visible);
  for (int row = 22; row <= kRows; ++row) {
    EXPECT_EQ(rig.console.screen().row_text(row), std::string(80, ' '));
  }
}

TEST(MenuLoop, EnterRenamesAndKeepsTheEntryHighlighted) {
  MenuRig rig;
  rig.keys.script.gap();
  for (const std::string& key : arrows("DDDDDDDDDDD")) rig.keys.script.type(key);
  rig.keys.script.type(kEnter);
  rig.keys.script.type_text("Abc\r");
  rig.run_until_script_ends();

  EXPECT_EQ(rig.table.entry(12).label, "12. Abc");
  EXPECT_EQ(rig.highlighted(), std::vector<int>{12});
  const Screen& screen = rig.console.screen();
  EXPECT_EQ(cells_text(screen, 13, 1, 31), "\xB3 12. Abc" + std::string(21, ' ') + "3");
  for (int row = 22; row <= kRows; ++row) EXPECT_EQ(screen.row_text(row), std::string(80, ' '));

  // While the line was typed, the entry stayed highlighted above the prompt.
  const auto prompt = std::find_if(rig.keys.at_reads.begin(), rig.keys.at_reads.end(),
                                   [](const Screen& s) { return s.cursor_visible; });
  ASSERT_NE(prompt, rig.keys.at_reads.end());
  EXPECT_TRUE(item_in_colour(*prompt, default_table(), 12, kHighlightColour));
  EXPECT_EQ(cells_text(*prompt, 22, 3, 17), "Type a new name: ");
}

TEST(MenuLoop, EnterOnAnExtendedKeyDoesNothing) {
  MenuRig rig;
  rig.keys.script.gap();
  rig.keys.script.type(std::string("\0\r", 2));
  rig.keys.script.type_text("Abc\r");
  rig.run_until_script_ends();
  EXPECT_EQ(rig.table.entry(1).label, "01. Warm Up");
  EXPECT_EQ(rig.highlighted(), std::vector<int>{1});
}

// Loop tests that end the program, run where elma.res can be checked.
class MenuLoopEnd : public InTempDir {
 protected:
  static std::vector<std::uint8_t> file_bytes() {
    std::ifstream in(kResourceFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs the loop on the given keys; true when it ended the program.
  static bool ends_program(MenuRig& rig, FilePosition base) {
    try {
      run_menu_loop(rig.console, rig.files, rig.table, base);
    } catch (const ProgramEnd& end) {
      return end.status == 0;
    } catch (const ScriptExhausted&) {
    }
    return false;
  }
};

TEST_F(MenuLoopEnd, EscEndsAtOnceWithoutTouchingAnyFile) {
  MenuRig rig;
  rig.keys.script.gap();
  rig.keys.script.type(kDown);
  rig.keys.script.type(kEnter);
  rig.keys.script.type_text("Xyz\r");
  rig.keys.script.type(kEsc);
  rig.keys.script.type(kDown);  // never read
  EXPECT_TRUE(ends_program(rig, 800006));
  EXPECT_FALSE(std::filesystem::exists(kResourceFileName));
  EXPECT_EQ(rig.keys.script.keys_left(), 1u);
  // The screen is left as it was: the menu, entry 2 highlighted.
  EXPECT_EQ(rig.highlighted(), std::vector<int>{2});
  EXPECT_EQ(cells_text(rig.console.screen(), 3, 3, 7), "02. Xyz");
}

TEST_F(MenuLoopEnd, EscLeavesAnExistingFileUnchanged) {
  write_sample(kResourceFileName, SampleOptions{});
  const std::vector<std::uint8_t> original = file_bytes();
  MenuRig rig;
  rig.keys.script.gap();
  rig.keys.script.type(kEnter);
  rig.keys.script.type_text("Renamed\r");
  rig.keys.script.type(kEsc);
  EXPECT_TRUE(ends_program(rig, 800006));
  EXPECT_EQ(file_bytes(), original);
}

TEST_F(MenuLoopEnd, EnterOnDoneSavesTheRenamesAndEnds) {
  const SampleOptions options{};
  write_sample(kResourceFileName, options);
  std::vector<std::uint8_t> expected = file_bytes();

  MenuRig rig;
  rig.files.open_bytes(kResourceFileName, kResourceFileNumber);
  const std::optional<FilePosition> base = locate_table(rig.files, kResourceFileNumber);
  ASSERT_TRUE(base.has_value());
  rig.files.close_all();
  rig.files.open_bytes(kResourceFileName, kResourceFileNumber);
  rig.table = load_names(rig.files, kResourceFileNumber, *base);
  rig.console.clear_screen();
  draw_menu(rig.console, rig.table);

  rig.keys.script.gap();
  for (const std::string& key : arrows("DDDDDDDDDDD")) rig.keys.script.type(key);
  rig.keys.script.type(kEnter);
  rig.keys.script.type_text("Abc\r");
  for (const std::string& key : arrows("RRDDDDDD")) rig.keys.script.type(key);  // 12 -> 50 -> 56
  rig.keys.script.type(kEnter);
  EXPECT_TRUE(ends_program(rig, *base));

  const std::string field = "Abc" + std::string(15, ' ');
  const auto start = static_cast<std::size_t>(*base - 1 + field_spec(12).offset);
  std::copy(field.begin(), field.end(), expected.begin() + static_cast<std::ptrdiff_t>(start));
  EXPECT_EQ(file_bytes(), expected);
  EXPECT_EQ(render(rig.console.screen()), std::string(kRows, '\n'));
}

}  // namespace
}  // namespace tibrask::test
