#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "menu_test_support.hpp"
#include "tests/support/console_view.hpp"

namespace tibrask::test {
namespace {

using namespace keys;

// ---------------------------------------------------------------------------
// The arrow rules

// Every selection from first to last goes to after (or, when after is 0, moves
// by delta) on the key.
struct ArrowRule {
  const char* name;
  const Key* key;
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

// Keys that are not one of the four arrows.
const Key kOtherKeys[] = {
    Key::extended(scan::kF1),
    Key::extended(scan::kF1 + 9),
    Key::extended(scan::kF12),
    Key::extended(scan::kHome),
    Key::extended(scan::kEnd),
    Key::extended(scan::kPageUp),
    Key::extended(scan::kPageDown),
    Key::extended(scan::kInsert),
    Key::extended(scan::kDelete),
    Key::extended(scan::kCtrlAt),
    key_char('a'),
    key_char('Z'),
    key_char('5'),
    key_char(' '),
    key_char('\t'),
    key_char('\b'),
    kEnter,
    kEsc,
    // The arrows' scan codes as ordinary characters.
    key_char('H'),
    key_char('P'),
    key_char('K'),
    key_char('M'),
    Key(),
};

TEST(NextSelection, IgnoresEveryOtherKey) {
  for (const Key& key : kOtherKeys) {
    for (int s = 1; s <= kItemCount; ++s) {
      EXPECT_EQ(next_selection(key, s), s) << "key code " << int(key.code()) << " from " << s;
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
    {1, {1, 20, 2}},           {2, {1, 2, 21, 3}},         {10, {9, 10, 29, 11}},
    {18, {17, 18, 37, 19}},    {19, {18, 19, 38, 20}},     {20, {19, 1, 20, 39, 21}},
    {21, {20, 2, 21, 40, 22}}, {30, {29, 11, 30, 49, 31}}, {36, {35, 17, 36, 55, 37}},
    {37, {36, 18, 37, 38}},    {38, {37, 19, 38, 56, 39}}, {39, {38, 20, 39, 40}},
    {40, {39, 21, 40, 41}},    {47, {46, 28, 47, 48}},     {54, {53, 35, 54, 55}},
    {55, {54, 36, 55, 56}},    {56, {55, 38, 56}},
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
  const LevelNameTable table = default_name_table();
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

    repaint_neighbourhood(rig.console, table, c.selection);

    // Exactly the listed items were written, the selection highlighted; the
    // repaint draws into the model and shows nothing until the loop waits.
    std::set<std::pair<int, int>> expected;
    for (int k : c.items) {
      expected.emplace(k, k == c.selection ? kHighlightColour : kItemColour);
    }
    const auto changed = changed_items(before, rig.console.screen(), table);
    const std::set<std::pair<int, int>> written(changed.begin(), changed.end());
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(rig.keys.frames.empty());

    // Nothing else moved: the other items still show in the untouched colour,
    // and every written item holds its own text.
    const Screen& screen = rig.console.screen();
    for (int k = 1; k <= kItemCount; ++k) {
      const bool is_written = std::find(c.items.begin(), c.items.end(), k) != c.items.end();
      const int colour = !is_written        ? kUnwritten
                         : k == c.selection ? kHighlightColour
                                            : kItemColour;
      EXPECT_TRUE(item_in_colour(screen, table, k, colour)) << "item " << k;
      const ItemPosition at = item_position(k);
      EXPECT_EQ(cells_text(screen, at.row, at.column, item_text(table, k).size()),
                item_text(table, k));
    }
    EXPECT_EQ(foreground(rig.console), c.selection == kDoneItem ? kHighlightColour : kItemColour);
  }
}

// ---------------------------------------------------------------------------
// The loop, driven by a key script

// A menu on screen, ready for the loop.
struct MenuRig : ConsoleRig {
  LevelNameTable table = default_name_table();

  MenuRig() {
    console.clear_screen();
    draw_menu(console, table);
  }

  // Runs the loop until the script runs out, which ends it as a hang-up
  // would; fails if it ends any other way or spins without waiting.
  void run_until_script_ends() {
    EXPECT_EQ(run_menu_loop(console, table), MenuEnd::kConsoleGone);
    EXPECT_TRUE(keys.ran_out());
    EXPECT_FALSE(keys.spun());
  }

  std::vector<int> highlighted() const { return highlighted_items(console.screen(), table); }
};

// "U", "D", "L", "R" for the arrows; anything else one key per character.
std::vector<Key> arrows(std::string_view moves) {
  std::vector<Key> keys;
  for (char m : moves) {
    switch (m) {
      case 'U':
        keys.push_back(kUp);
        break;
      case 'D':
        keys.push_back(kDown);
        break;
      case 'L':
        keys.push_back(kLeft);
        break;
      case 'R':
        keys.push_back(kRight);
        break;
      default:
        keys.push_back(key_char(m));
    }
  }
  return keys;
}

TEST(MenuLoop, FirstPassHighlightsItemOneAndWaitsForAKey) {
  MenuRig rig;
  rig.run_until_script_ends();
  EXPECT_EQ(rig.highlighted(), std::vector<int>{1});
  EXPECT_EQ(rig.keys.discards, 1);
}

TEST(MenuLoop, DropsKeysTypedBeforeItStarts) {
  MenuRig rig;
  // Typed ahead: would move to 39 and open the prompt.
  for (const Key& key : arrows("RRD")) rig.keys.type(key);
  rig.keys.type(kEnter);
  rig.keys.gap();
  rig.keys.type(kDown);
  rig.run_until_script_ends();
  EXPECT_EQ(rig.highlighted(), std::vector<int>{2});
  EXPECT_EQ(rig.table.name(40), "Double Trouble");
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
    rig.keys.gap();  // the keys come after the loop has started
    for (const Key& key : arrows(walk.moves)) rig.keys.type(key);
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
  rig.keys.gap();
  rig.keys.type(kRight);
  rig.keys.gap();
  rig.keys.gap();
  rig.keys.type(kDown);
  rig.keys.type(kLeft);
  rig.keys.gap();
  rig.run_until_script_ends();
  EXPECT_EQ(rig.highlighted(), std::vector<int>{2});
}

TEST(MenuLoop, IgnoresKeysOtherThanArrowsEnterAndEsc) {
  MenuRig rig;
  rig.keys.gap();
  rig.keys.type(kDown);
  for (const Key& key : kOtherKeys) {
    if (key != kEnter && key != kEsc && !key.empty()) rig.keys.type(key);
  }
  rig.run_until_script_ends();
  EXPECT_EQ(rig.highlighted(), std::vector<int>{2});
  EXPECT_EQ(rig.table.name(2), "Flat Track");
  for (const Screen& screen : rig.keys.at_reads) EXPECT_FALSE(screen.cursor_visible);
  for (int row = 22; row <= kRows; ++row) {
    EXPECT_EQ(row_text(rig.console.screen(), row), std::string(80, ' '));
  }
}

TEST(MenuLoop, EnterRenamesAndKeepsTheEntryHighlighted) {
  MenuRig rig;
  rig.keys.gap();
  for (const Key& key : arrows("DDDDDDDDDDD")) rig.keys.type(key);
  rig.keys.type(kEnter);
  rig.keys.type_text("Abc\r");
  rig.run_until_script_ends();

  EXPECT_EQ(rig.table.name(12), "Abc");
  EXPECT_EQ(rig.highlighted(), std::vector<int>{12});
  const Screen& screen = rig.console.screen();
  EXPECT_EQ(cells_text(screen, 13, 1, 31), "\xB3 12. Abc" + std::string(21, ' ') + "3");
  for (int row = 22; row <= kRows; ++row) EXPECT_EQ(row_text(screen, row), std::string(80, ' '));

  // While the line was typed, the entry stayed highlighted above the prompt.
  const auto prompt = std::find_if(rig.keys.at_reads.begin(), rig.keys.at_reads.end(),
                                   [](const Screen& s) { return s.cursor_visible; });
  ASSERT_NE(prompt, rig.keys.at_reads.end());
  EXPECT_TRUE(item_in_colour(*prompt, default_name_table(), 12, kHighlightColour));
  EXPECT_EQ(cells_text(*prompt, 22, 3, 17), "Type a new name: ");
}

TEST(MenuLoop, EnterOnAnExtendedKeyDoesNothing) {
  MenuRig rig;
  rig.keys.gap();
  rig.keys.type(Key::extended(key_byte::kEnter));
  rig.keys.type_text("Abc\r");
  rig.run_until_script_ends();
  EXPECT_EQ(rig.table.name(1), "Warm Up");
  EXPECT_EQ(rig.highlighted(), std::vector<int>{1});
}

// The loop's ends: what it returns, with the renames in the table.
TEST(MenuLoopEnd, EscQuitsAtOnceLeavingTheScreenAsItWas) {
  MenuRig rig;
  rig.keys.gap();
  rig.keys.type(kDown);
  rig.keys.type(kEnter);
  rig.keys.type_text("Xyz\r");
  rig.keys.type(kEsc);
  rig.keys.type(kDown);  // never read
  EXPECT_EQ(run_menu_loop(rig.console, rig.table), MenuEnd::kEscape);
  EXPECT_EQ(rig.keys.keys_left(), 1u);
  EXPECT_FALSE(rig.keys.ran_out());
  // The screen is left as it was: the menu, entry 2 highlighted.
  EXPECT_EQ(rig.highlighted(), std::vector<int>{2});
  EXPECT_EQ(cells_text(rig.console.screen(), 3, 3, 7), "02. Xyz");
}

TEST(MenuLoopEnd, EnterOnDoneChoosesSaveWithTheRenames) {
  MenuRig rig;
  rig.keys.gap();
  for (const Key& key : arrows("DDDDDDDDDDD")) rig.keys.type(key);
  rig.keys.type(kEnter);
  rig.keys.type_text("Abc\r");
  for (const Key& key : arrows("RRDDDDDD")) rig.keys.type(key);  // 12 -> 50 -> 56
  rig.keys.type(kEnter);
  rig.keys.type(kDown);  // never read
  EXPECT_EQ(run_menu_loop(rig.console, rig.table), MenuEnd::kDone);
  EXPECT_EQ(rig.keys.keys_left(), 1u);
  LevelNameTable expected = default_name_table();
  expected.set_name(12, "Abc");
  EXPECT_EQ(rig.table, expected);
}

// Ctrl+C breaks the prompt off: the renames made before it stay in the
// table, the broken one is not made. Every end the console reports ends
// the loop as itself, in the menu, in the prompt or on the break report.
TEST(MenuLoopEnd, CtrlCAndTheConsolesEndsEndTheLoopAsThemselves) {
  struct Case {
    const char* what;
    bool in_prompt;  // the end comes after "Ab" typed in the second prompt
    void (*end)(ScriptedKeyboard&);
    MenuEnd result;
  };
  const auto ctrl_c = [](ScriptedKeyboard& k) {
    k.type(Key::character(key_byte::kBreak));
    k.gap();
    k.type(key_char('k'));
  };
  const auto ctrl_c_then_escape_on_notice = [](ScriptedKeyboard& k) {
    k.type(Key::character(key_byte::kBreak));
    k.gap();
    k.escape_on_notice();
  };
  const auto nothing = [](ScriptedKeyboard&) {};
  const auto stop_request = [](ScriptedKeyboard& k) { k.stop_request(); };
  const auto escape_on_notice = [](ScriptedKeyboard& k) { k.escape_on_notice(); };
  const Case cases[] = {
      {"Ctrl+C", true, ctrl_c, MenuEnd::kBreak},
      {"Esc on the notice over the break report", true, ctrl_c_then_escape_on_notice,
       MenuEnd::kEscapeOnNotice},
      {"the console gone in the prompt", true, nothing, MenuEnd::kConsoleGone},
      {"a stop request in the prompt", true, stop_request, MenuEnd::kStopRequest},
      {"Esc on the notice over the prompt", true, escape_on_notice, MenuEnd::kEscapeOnNotice},
      {"the console gone in the menu", false, nothing, MenuEnd::kConsoleGone},
      {"a stop request in the menu", false, stop_request, MenuEnd::kStopRequest},
      {"Esc on the notice over the menu", false, escape_on_notice, MenuEnd::kEscapeOnNotice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuRig rig;
    rig.keys.gap();
    rig.keys.type(kEnter);
    rig.keys.type_text("Xyz\r");
    rig.keys.type(kDown);
    if (c.in_prompt) {
      rig.keys.type(kEnter);
      rig.keys.type_text("Ab");
    }
    c.end(rig.keys);
    const bool runs_out = c.result == MenuEnd::kConsoleGone;
    if (!runs_out) rig.keys.type(kDown);  // never read
    EXPECT_EQ(run_menu_loop(rig.console, rig.table), c.result);
    EXPECT_EQ(rig.keys.keys_left(), runs_out ? 0u : 1u);
    LevelNameTable expected = default_name_table();
    expected.set_name(1, "Xyz");
    EXPECT_EQ(rig.table, expected);
  }
}

}  // namespace
}  // namespace tibrask::test
