// The console's line input: editing keys as scripts against the returned
// line and the echo on the screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/text_console.hpp"
#include "tests/support/console_view.hpp"
#include "tests/support/scripted_keyboard.hpp"

namespace tibrask {
namespace {

using test::key_char;
using test::row_text;
using test::ScriptedKeyboard;

using namespace test::keys;

struct LineCase {
  const char* name;
  std::vector<Key> keys;  // Enter is added at the end
  std::string line;
};

const LineCase kLineCases[] = {
    {"typed_as_is", {key_char('a'), key_char(' '), key_char('B'), key_char('\xe9')}, "a B\xe9"},
    {"empty", {}, ""},
    {"overwrite_by_default",
     {key_char('a'), key_char('b'), key_char('c'), kLeft, kLeft, key_char('X')},
     "aXc"},
    {"insert_toggles_on",
     {key_char('a'), key_char('b'), key_char('c'), kHome, kIns, key_char('X'), key_char('Y')},
     "XYabc"},
    {"insert_toggles_back_off",
     {key_char('a'), key_char('b'), kHome, kIns, kIns, key_char('X')},
     "Xb"},
    {"backspace_deletes_before",
     {key_char('a'), key_char('b'), key_char('c'), kLeft, key_char('\b')},
     "ac"},
    {"backspace_at_start_does_nothing", {key_char('a'), kHome, key_char('\b')}, "a"},
    {"delete_under_cursor", {key_char('a'), key_char('b'), key_char('c'), kHome, kDel}, "bc"},
    {"delete_at_end_does_nothing", {key_char('a'), kDel}, "a"},
    {"escape_erases_and_editing_goes_on",
     {key_char('a'), key_char('b'), key_char('\x1b'), key_char('c')},
     "c"},
    {"escape_then_nothing", {key_char('a'), key_char('b'), key_char('\x1b')}, ""},
    {"end_then_append", {key_char('a'), key_char('b'), kHome, kEnd, key_char('c')}, "abc"},
    {"right_past_end_stays", {key_char('a'), kRight, kRight, key_char('b')}, "ab"},
    {"left_past_start_stays", {key_char('a'), kLeft, kLeft, key_char('b')}, "b"},
    {"enter_anywhere_takes_all", {key_char('a'), key_char('b'), key_char('c'), kHome}, "abc"},
    {"other_keys_ignored",
     {key_char('a'), key_char('\t'), kF1, key_char('\x01'), Key::extended(scan::kUp),
      key_char('b')},
     "ab"},
};

// Test names carry the case's name; this keeps the listing readable too.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LineInput : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineInput, ReturnsTheEditedLineAndEchoesIt) {
  const LineCase& c = GetParam();
  ScriptedKeyboard keys(c.keys);
  keys.type(kEnter);
  TextConsole console(keys, test::kTestPause);
  console.clear_screen();
  console.set_foreground(15);
  console.move_cursor(22, 3);
  const TypedLine line = console.read_line("Type a new name: ");
  EXPECT_EQ(line.end, kEnter);
  EXPECT_EQ(line.text, c.line);

  std::string echo = row_text(console.screen(), 22).substr(19, c.line.size());
  EXPECT_EQ(echo, c.line);
  // What an erased longer echo left behind is blank again.
  std::string rest = row_text(console.screen(), 22).substr(19 + c.line.size());
  EXPECT_EQ(rest.find_first_not_of(' '), std::string::npos) << rest;
  EXPECT_EQ(row_text(console.screen(), 22).substr(2, 17), "Type a new name: ");
  EXPECT_EQ(console.screen().at(22, 3).colour, 15);
  EXPECT_EQ(console.screen().cursor_row, 23);
  EXPECT_EQ(console.screen().cursor_column, 1);
  EXPECT_FALSE(console.screen().cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Console, LineInput, ::testing::ValuesIn(kLineCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct LineFixture : ::testing::Test {
  ScriptedKeyboard keys;
  TextConsole console{keys, test::kTestPause};
};

TEST_F(LineFixture, A256thByteRingsTheBellAndIsRefused) {
  keys.type_text(std::string(255, 'x') + "yz");
  keys.type(kHome);
  keys.type(kIns);
  keys.type(key_char('w'));  // inserting into a full line is refused too
  keys.type(kEnd);
  keys.type(kEnter);
  console.clear_screen();
  console.move_cursor(1, 1);
  EXPECT_EQ(console.read_line("").text, std::string(255, 'x'));
  EXPECT_EQ(keys.bells, 3);
}

TEST_F(LineFixture, ALongLineWrapsAndScrollsTheScreen) {
  console.clear_screen();
  console.move_cursor(1, 1);
  console.write_line("top line");
  console.move_cursor(25, 1);
  console.write_line("row 25");  // scrolls once: "top line" is gone
  console.move_cursor(21, 1);
  console.write_line("menu bottom");
  console.move_cursor(22, 3);
  std::string typed;
  for (int i = 0; i < 255; ++i) typed += static_cast<char>('a' + i % 26);
  keys.type_text(typed);
  keys.type(kEnter);
  EXPECT_EQ(console.read_line("Type a new name: ").text, typed);
  // 61 bytes fit on row 22 and 80 each on rows 23 and 24; the rest needs a
  // row 25 that is never scrolled, so rows 1-24 scrolled up once while
  // typing, and once more for the line end after Enter on row 24.
  const Screen& s = console.screen();
  EXPECT_EQ(row_text(s, 19).substr(0, 11), "menu bottom");
  EXPECT_EQ(row_text(s, 20).substr(2, 17), "Type a new name: ");
  EXPECT_EQ(row_text(s, 20).substr(19), typed.substr(0, 61));
  EXPECT_EQ(row_text(s, 21), typed.substr(61, 80));
  EXPECT_EQ(row_text(s, 22), typed.substr(141, 80));
  EXPECT_EQ(row_text(s, 23).substr(0, 34), typed.substr(221));
  EXPECT_EQ(row_text(s, 24).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(row_text(s, 25).substr(0, 6), "row 25");
  EXPECT_EQ(s.cursor_row, 24);
}

TEST_F(LineFixture, TheCursorShowsOnlyWhileEditing) {
  console.clear_screen();
  console.move_cursor(5, 5);
  EXPECT_FALSE(console.screen().cursor_visible);
  keys.type(key_char('a'));
  keys.type(kLeft);
  // The script runs out mid-edit, as a hang-up: the line is given up.
  EXPECT_EQ(console.read_line("? ").end, Key::ending(ConsoleEnd::kGone));
  // While the line was edited the cursor showed, on the "a".
  ASSERT_FALSE(keys.at_reads.empty());
  const Screen& editing = keys.at_reads.back();
  EXPECT_TRUE(editing.cursor_visible);
  EXPECT_EQ(editing.cursor_row, 5);
  EXPECT_EQ(editing.cursor_column, 7);
  EXPECT_FALSE(console.screen().cursor_visible);
}

TEST_F(LineFixture, CtrlCBreaksOutThroughTheFailureEnding) {
  console.clear_screen();
  console.move_cursor(22, 3);
  keys.type_text("ab");
  keys.type(key_char('\x03'));
  keys.gap();
  keys.type(key_char('k'));
  const TypedLine line = console.read_line("Type a new name: ");
  EXPECT_EQ(line.end, Key::character(key_byte::kBreak));
  EXPECT_EQ(line.text, "");
  EXPECT_EQ(row_text(console.screen(), 22).substr(2, 26), "Type a new name: ab*Break*");
  EXPECT_EQ(row_text(console.screen(), 23).substr(0, 31), "Hit any key to return to system");
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_FALSE(keys.ran_out());
}

}  // namespace
}  // namespace tibrask
