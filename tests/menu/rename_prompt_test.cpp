#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "menu_test_support.hpp"
#include "tests/support/console_view.hpp"

namespace tibrask::test {
namespace {

struct RenameCase {
  const char* name;
  int entry;
  std::vector<Key> keys;  // typed into the line, Enter included
  std::string new_name;
};

// Makes one key per character, so a '\r' in the text is the Enter that ends the line.
std::vector<Key> typed(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(key_char(c));
  return keys;
}

// The left side is taken by value, so joining onto a shared constant such as kEscKey leaves it
// unchanged.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<Key> kEnterKey = {Key::character(key_byte::kEnter)};
const std::vector<Key> kEscKey = {Key::character(key_byte::kEscape)};

// Leading spaces count towards the width: entry 3 holds ten characters, so two spaces leave room
// for the eight of "Twin Pea". The key constants must stay above this table, which copies them
// while it is initialised.
const RenameCase kRenameCases[] = {
    {"six letters into width 3", 8, typed("Bridge\r"), "Bri"},
    {"three letters into width 18", 12, typed("Abc\r"), "Abc"},
    {"exactly the width", 12, typed("Eighteen letters!!\r"), "Eighteen letters!!"},
    {"one past the width", 8, typed("Tags\r"), "Tag"},
    {"empty", 5, kEnterKey, ""},
    {"leading spaces kept", 3, typed("  Xy\r"), "  Xy"},
    {"leading spaces use the width", 3, typed("  Twin Peaks\r"), "  Twin Pea"},
    {"trailing spaces kept", 12, typed("ab  \r"), "ab  "},
    {"Esc erases the line", 5, typed("Hello") + kEscKey + kEnterKey, ""},
    {"typing after Esc", 5, typed("Hello") + kEscKey + typed("Ok\r"), "Ok"},
    {"high bytes as typed", 9, typed("\xE9t\xE9\r"), "\xE9t\xE9"},
    {"a full 255-byte line", 12, typed(std::string(255, 'a') + "b\r"), std::string(18, 'a')},
};

// The menu as draw_menu leaves it for this table on a cleared screen.
Screen fresh_menu(const LevelNameTable& table) {
  // A rig of its own keeps this drawing off the console under test.
  ConsoleRig rig;
  rig.console.clear_screen();
  draw_menu(rig.console, table);
  return rig.console.screen();
}

// A menu on screen with entry k highlighted, as the loop leaves it.
struct PromptRig : ConsoleRig {
  LevelNameTable table = default_name_table();

  explicit PromptRig(int entry) {
    console.clear_screen();
    draw_menu(console, table);
    repaint_neighbourhood(console, table, entry);
  }

  // The screen shown when the line input first waited for a key.
  const Screen* prompt_screen() const {
    // A visible cursor marks the line input's reads. The pointer leads into at_reads, so fetch it
    // after the prompt has returned.
    const auto it = std::find_if(keys.at_reads.begin(), keys.at_reads.end(),
                                 [](const Screen& s) { return s.cursor_visible; });
    return it == keys.at_reads.end() ? nullptr : &*it;
  }
};

TEST(PromptRename, CutsTheTypedTextToTheFieldWidth) {
  for (const RenameCase& c : kRenameCases) {
    SCOPED_TRACE(c.name);
    PromptRig rig(c.entry);
    for (const Key& key : c.keys) rig.keys.type(key);

    EXPECT_EQ(prompt_rename(rig.console, rig.table, c.entry), std::nullopt);

    EXPECT_EQ(rig.table.name(c.entry), c.new_name);
    EXPECT_EQ(rig.keys.keys_left(), 0u);
    for (int k = 1; k <= kEntryCount; ++k) {
      if (k == c.entry) continue;
      EXPECT_EQ(rig.table.name(k), default_name_table().name(k)) << k;
    }
  }
}

TEST(PromptRename, AsksOnRowTwentyTwoAndRedrawsTheWholeMenu) {
  for (const RenameCase& c : kRenameCases) {
    SCOPED_TRACE(c.name);
    PromptRig rig(c.entry);
    for (const Key& key : c.keys) rig.keys.type(key);

    EXPECT_EQ(prompt_rename(rig.console, rig.table, c.entry), std::nullopt);

    // While typing: the prompt in bright white below the box, the entry
    // still highlighted above it.
    const Screen* asking = rig.prompt_screen();
    ASSERT_NE(asking, nullptr);
    EXPECT_EQ(row_text(*asking, 22).substr(0, 19), "  Type a new name: ");
    for (int column = 3; column <= 19; ++column) {
      EXPECT_EQ(asking->at(22, column).colour, 15) << "column " << column;
    }
    EXPECT_EQ(asking->cursor_row, 22);
    EXPECT_EQ(asking->cursor_column, 20);
    EXPECT_TRUE(item_in_colour(*asking, default_name_table(), c.entry, kHighlightColour));

    // Afterwards: the menu as freshly drawn, the prompt and echo gone.
    const Screen& screen = rig.console.screen();
    const Screen expected = fresh_menu(rig.table);
    EXPECT_EQ(render(screen), render(expected));
    EXPECT_EQ(colour_map(screen, 1, 21), colour_map(expected, 1, 21));
    EXPECT_TRUE(highlighted_items(screen, rig.table).empty());
    EXPECT_EQ(foreground(rig.console), kItemColour);
    EXPECT_FALSE(screen.cursor_visible);
  }
}

TEST(PromptRename, SecondRenameReplacesTheFirstWhole) {
  PromptRig rig(12);
  rig.keys.type_text("A much longer name\r");
  prompt_rename(rig.console, rig.table, 12);
  rig.keys.type_text("Ab\r");
  prompt_rename(rig.console, rig.table, 12);

  EXPECT_EQ(rig.table.name(12), "Ab");
  // The first name filled columns 7 to 24; blanks from column 9 to 30 show that none of its tail
  // remains.
  EXPECT_EQ(cells_text(rig.console.screen(), 13, 1, 30), "\xB3 12. Ab" + std::string(22, ' '));
}

TEST(PromptRename, CtrlCBreaksOffAndKeepsTheName) {
  PromptRig rig(12);
  rig.keys.type_text("New");
  rig.keys.type(Key::character(key_byte::kBreak));
  rig.keys.gap();
  rig.keys.type(key_char('k'));  // the key after the break report
  EXPECT_EQ(prompt_rename(rig.console, rig.table, 12), MenuEnd::kBreak);
  EXPECT_EQ(rig.table.name(12), "Islands in the Sky");
  EXPECT_EQ(cells_text(rig.console.screen(), 22, 3, 27), "Type a new name: New*Break*");
  EXPECT_FALSE(rig.keys.ran_out());
}

}  // namespace
}  // namespace tibrask::test
