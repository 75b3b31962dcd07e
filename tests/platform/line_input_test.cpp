// The console's line input: editing keys as scripts against the returned
// line and the echo on the screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/byte_file.hpp"
#include "platform/console.hpp"
#include "platform/scripted_keyboard.hpp"

namespace tibrask {
namespace {

const std::string kLeft = extended_key(scan::kLeft);
const std::string kRight = extended_key(scan::kRight);
const std::string kHome = extended_key(scan::kHome);
const std::string kEnd = extended_key(scan::kEnd);
const std::string kIns = extended_key(scan::kInsert);
const std::string kDel = extended_key(scan::kDelete);
const std::string kF1 = extended_key(scan::kF1);

struct LineCase {
  const char* name;
  std::vector<std::string> keys;  // Enter is added at the end
  std::string line;
};

const LineCase kLineCases[] = {
    {"typed_as_is", {"a", " ", "B", "\xe9"}, "a B\xe9"},
    {"empty", {}, ""},
    {"overwrite_by_default", {"a", "b", "c", kLeft, kLeft, "X"}, "aXc"},
    {"insert_toggles_on", {"a", "b", "c", kHome, kIns, "X", "Y"}, "XYabc"},
    {"insert_toggles_back_off", {"a", "b", kHome, kIns, kIns, "X"}, "Xb"},
    {"backspace_deletes_before", {"a", "b", "c", kLeft, "\b"}, "ac"},
    {"backspace_at_start_does_nothing", {"a", kHome, "\b"}, "a"},
    {"delete_under_cursor", {"a", "b", "c", kHome, kDel}, "bc"},
    {"delete_at_end_does_nothing", {"a", kDel}, "a"},
    {"escape_erases_and_editing_goes_on", {"a", "b", "\x1b", "c"}, "c"},
    {"escape_then_nothing", {"a", "b", "\x1b"}, ""},
    {"end_then_append", {"a", "b", kHome, kEnd, "c"}, "abc"},
    {"right_past_end_stays", {"a", kRight, kRight, "b"}, "ab"},
    {"left_past_start_stays", {"a", kLeft, kLeft, "b"}, "b"},
    {"enter_anywhere_takes_all", {"a", "b", "c", kHome}, "abc"},
    {"other_keys_ignored", {"a", "\t", kF1, "\x01", extended_key(scan::kUp), "b"}, "ab"},
};

// Test names carry the case's name; this keeps the listing readable too.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LineInput : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineInput, ReturnsTheEditedLineAndEchoesIt) {
  const LineCase& c = GetParam();
  ScriptedKeyboard keys(c.keys);
  keys.type("\r");
  ByteFile files;
  TextConsole console(keys, files);
  console.clear_screen();
  console.set_foreground(15);
  console.move_cursor(22, 3);
  EXPECT_EQ(console.read_line("Type a new name: "), c.line);

  std::string echo = console.screen().row_text(22).substr(19, c.line.size());
  EXPECT_EQ(echo, c.line);
  // What an erased longer echo left behind is blank again.
  std::string rest = console.screen().row_text(22).substr(19 + c.line.size());
  EXPECT_EQ(rest.find_first_not_of(' '), std::string::npos) << rest;
  EXPECT_EQ(console.screen().row_text(22).substr(2, 17), "Type a new name: ");
  EXPECT_EQ(console.screen().at(22, 3).colour, 15);
  EXPECT_EQ(console.screen().cursor_row, 23);
  EXPECT_EQ(console.screen().cursor_column, 1);
  EXPECT_FALSE(console.screen().cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Console, LineInput, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LineFixture : ::testing::Test {
  ScriptedKeyboard keys;
  ByteFile files;
  TextConsole console{keys, files};
};

TEST_F(LineFixture, A256thByteRingsTheBellAndIsRefused) {
  keys.type_text(std::string(255, 'x') + "yz");
  keys.type(kHome);
  keys.type(kIns);
  keys.type("w");  // inserting into a full line is refused too
  keys.type(kEnd);
  keys.type("\r");
  console.clear_screen();
  console.move_cursor(1, 1);
  EXPECT_EQ(console.read_line(""), std::string(255, 'x'));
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
  keys.type("\r");
  EXPECT_EQ(console.read_line("Type a new name: "), typed);
  // 61 bytes fit on row 22 and 80 each on rows 23 and 24; the rest needs a
  // row 25 that is never scrolled, so rows 1-24 scrolled up once while
  // typing, and once more for the line end after Enter on row 24.
  const Screen& s = console.screen();
  EXPECT_EQ(s.row_text(19).substr(0, 11), "menu bottom");
  EXPECT_EQ(s.row_text(20).substr(2, 17), "Type a new name: ");
  EXPECT_EQ(s.row_text(20).substr(19), typed.substr(0, 61));
  EXPECT_EQ(s.row_text(21), typed.substr(61, 80));
  EXPECT_EQ(s.row_text(22), typed.substr(141, 80));
  EXPECT_EQ(s.row_text(23).substr(0, 34), typed.substr(221));
  EXPECT_EQ(s.row_text(24).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(s.row_text(25).substr(0, 6), "row 25");
  EXPECT_EQ(s.cursor_row, 24);
}

TEST_F(LineFixture, TheCursorShowsOnlyWhileEditing) {
  console.clear_screen();
  console.move_cursor(5, 5);
  EXPECT_FALSE(console.screen().cursor_visible);
  keys.type("a");
  keys.type(kLeft);
  try {
    console.read_line("? ");
  } catch (const ScriptExhausted&) {
    // The script ran out mid-edit: the cursor is visible, on the "a".
    EXPECT_TRUE(console.screen().cursor_visible);
    EXPECT_EQ(console.screen().cursor_row, 5);
    EXPECT_EQ(console.screen().cursor_column, 7);
    return;
  }
  FAIL() << "read_line returned without Enter";
}

TEST_F(LineFixture, CtrlCBreaksOutThroughTheFailureEnding) {
  console.clear_screen();
  console.move_cursor(22, 3);
  files.open_bytes("/dev/null", 1);
  keys.type_text("ab");
  keys.type("\x03");
  keys.gap();
  keys.type("k");
  EXPECT_THROW(console.read_line("Type a new name: "), ProgramEnd);
  EXPECT_EQ(console.screen().row_text(22).substr(2, 26), "Type a new name: ab*Break*");
  EXPECT_EQ(console.screen().row_text(23).substr(0, 31), "Hit any key to return to system");
  EXPECT_FALSE(files.is_open(1));
  EXPECT_EQ(keys.keys_left(), 0u);
}

}  // namespace
}  // namespace tibrask
