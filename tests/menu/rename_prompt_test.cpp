#include <gtest/gtest.h>

#include <algorithm>

#include "menu_test_support.hpp"

namespace tibrask::test {
namespace {

struct RenameCase {
  const char* name;
  int entry;
  std::vector<std::string> keys;  // typed into the line, Enter included
  std::string label;
};

std::vector<std::string> typed(std::string_view text) {
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> kEnterKey = {"\r"};
const std::vector<std::string> kEscKey = {"\x1b"};

const RenameCase kRenameCases[] = {
    {"six letters into width 3", 8, typed("Bridge\r"), "08. Bri"},
    {"three letters into width 18", 12, typed("Abc\r"), "12. Abc"},
    {"exactly the width", 12, typed("Eighteen letters!!\r"), "12. Eighteen letters!!"},
    {"one past the width", 8, typed("Tags\r"), "08. Tag"},
    {"empty", 5, kEnterKey, "05. "},
    {"leading spaces kept", 3, typed("  Xy\r"), "03.   Xy"},
    {"leading spaces use the width", 3, typed("  Twin Peaks\r"), "03.   Twin Pea"},
    {"trailing spaces kept", 12, typed("ab  \r"), "12. ab  "},
    {"Esc erases the line", 5, typed("Hello") + kEscKey + kEnterKey, "05. "},
    {"typing after Esc", 5, typed("Hello") + kEscKey + typed("Ok\r"), "05. Ok"},
    {"high bytes as typed", 9, typed("\xE9t\xE9\r"), "09. \xE9t\xE9"},
    {"a full 255-byte line", 12, typed(std::string(255, 'a') + "b\r"),
     "12. " + std::string(18, 'a')},
};

// The menu as draw_menu leaves it for this table on a cleared screen.
Screen fresh_menu(const LevelNameTable& table) {
  ConsoleRig rig;
  rig.console.clear_screen();
  draw_menu(rig.console, table);
  return rig.console.screen();
}

// A menu on screen with entry k highlighted, as the loop leaves it.
struct PromptRig : ConsoleRig {
  LevelNameTable table = default_table();

  explicit PromptRig(int entry) {
    console.clear_screen();
    draw_menu(console, table);
    repaint_neighbourhood(console, table, entry);
  }

  // The screen shown when the line input first waited for a key.
  const Screen* prompt_screen() const {
    const auto it = std::find_if(keys.at_reads.begin(), keys.at_reads.end(),
                                 [](const Screen& s) { return s.cursor_visible; });
    return it == keys.at_reads.end() ? nullptr : &*it;
  }
};

TEST(PromptRename, CutsTheTypedTextToTheFieldWidth) {
  for (const RenameCase& c : kRenameCases) {
    SCOPED_TRACE(c.name);
    PromptRig rig(c.entry);
    for (const std::string& key : c.keys) rig.keys.script.type(key);

    prompt_rename(rig.console, rig.table, c.entry);

    EXPECT_EQ(rig.table.entry(c.entry).label, c.label);
    EXPECT_EQ(rig.keys.script.keys_left(), 0u);
    for (int k = 1; k <= kEntryCount; ++k) {
      if (k == c.entry) continue;
      EXPECT_EQ(rig.table.entry(k).label, default_table().entry(k).label) << k;
    }
  }
}

TEST(PromptRename, AsksOnRowTwentyTwoAndRedrawsTheWholeMenu) {
  for (const RenameCase& c : kRenameCases) {
    SCOPED_TRACE(c.name);
    PromptRig rig(c.entry);
    for (const std::string& key : c.keys) rig.keys.script.type(key);

    prompt_rename(rig.console, rig.table, c.entry);

    // While typing: the prompt in bright white below the box, the entry
    // still highlighted above it.
    const Screen* asking = rig.prompt_screen();
    ASSERT_NE(asking, nullptr);
    EXPECT_EQ(asking->row_text(22).substr(0, 19), "  Type a new name: ");
    for (int column = 3; column <= 19; ++column) {
      EXPECT_EQ(asking->at(22, column).colour, 15) << "column " << column;
    }
    EXPECT_EQ(asking->cursor_row, 22);
    EXPECT_EQ(asking->cursor_column, 20);
    EXPECT_TRUE(item_in_colour(*asking, default_table(), c.entry, kHighlightColour));

    // Afterwards: the menu as freshly drawn, the prompt and echo gone.
    const Screen& screen = rig.console.screen();
    const Screen expected = fresh_menu(rig.table);
    EXPECT_EQ(render(screen), render(expected));
    EXPECT_EQ(colour_map(screen, 1, 21), colour_map(expected, 1, 21));
    EXPECT_TRUE(highlighted_items(screen, rig.table).empty());
    EXPECT_EQ(rig.console.foreground(), kItemColour);
    EXPECT_FALSE(screen.cursor_visible);
  }
}

TEST(PromptRename, SecondRenameReplacesTheFirstWhole) {
  PromptRig rig(12);
  rig.keys.script.type_text("A much longer name\r");
  prompt_rename(rig.console, rig.table, 12);
  rig.keys.script.type_text("Ab\r");
  prompt_rename(rig.console, rig.table, 12);

  EXPECT_EQ(rig.table.entry(12).label, "12. Ab");
  EXPECT_EQ(cells_text(rig.console.screen(), 13, 1, 30), "\xB3 12. Ab" + std::string(22, ' '));
}

}  // namespace
}  // namespace tibrask::test
