// The console model: byte rules, scrolling, write_line, range checks, keys
// and the fatal error report.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/fatal_error.hpp"
#include "platform/text_console.hpp"
#include "tests/support/console_view.hpp"
#include "tests/support/scripted_keyboard.hpp"

namespace tibrask {
namespace {

using test::key_char;
using test::row_text;
using test::ScriptedKeyboard;

struct ConsoleFixture : ::testing::Test {
  ScriptedKeyboard keys;
  TextConsole console{keys, test::kTestPause};

  // Row text with trailing spaces removed.
  std::string row(int r) const {
    std::string text = row_text(console.screen(), r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::pair<int, int> cursor() const {
    return {console.screen().cursor_row, console.screen().cursor_column};
  }
};

struct ByteCase {
  const char* name;
  int row, column;     // where the write starts
  std::string text;    // written with write_line
  int expect_row;      // row holding the text's first shown byte
  std::string expect;  // that row afterwards, trailing spaces trimmed
  int cursor_row, cursor_column;
};

// write_line ends with a line end, so the cursor lands on column 1 of the
// next row unless a control code moved it elsewhere first.
const ByteCase kByteCases[] = {
    {"plain", 3, 5, "abc", 3, "    abc", 4, 1},
    {"zero_and_backspace_are_shown", 3, 1, std::string("a\0b\bc", 5), 3, std::string("a\0b\bc", 5),
     4, 1},
    {"tab_to_column_9", 3, 1, "a\tb", 3, "a       b", 4, 1},
    {"tab_from_column_9", 3, 9, "\tb", 3, "                b", 4, 1},
    {"carriage_return_ends_line", 3, 1, "ab\rcd", 3, "ab", 5, 1},
    {"line_feed_ends_line", 3, 1, "ab\ncd", 4, "cd", 5, 1},
    {"cursor_left_then_overwrite", 3, 1, "abc\x1dX", 3, "abX", 4, 1},
    {"cursor_right_skips", 3, 1,
     "a\x1c"
     "b",
     3, "a b", 4, 1},
    {"cursor_up_writes_above", 3, 1,
     "a\x1e"
     "b",
     2, " b", 3, 1},
    {"cursor_down_writes_below", 3, 1,
     "a\x1f"
     "b",
     4, " b", 5, 1},
    {"home_writes_at_top", 3, 4,
     "a\x0b"
     "b",
     1, "b", 2, 1},
    {"exactly_to_column_80_fits", 3, 71, "0123456789", 3, std::string(70, ' ') + "0123456789", 4,
     1},
};

// Test names carry the case's name; this keeps the listing readable too.
void PrintTo(const ByteCase& c, std::ostream* out) { *out << c.name; }

class ByteRules : public ConsoleFixture, public ::testing::WithParamInterface<ByteCase> {};

TEST_P(ByteRules, WritesAndMovesAsTheByteSays) {
  const ByteCase& c = GetParam();
  console.clear_screen();
  console.move_cursor(c.row, c.column);
  console.write_line(c.text);
  EXPECT_EQ(row(c.expect_row), c.expect);
  EXPECT_EQ(cursor(), std::make_pair(c.cursor_row, c.cursor_column));
}

INSTANTIATE_TEST_SUITE_P(Console, ByteRules, ::testing::ValuesIn(kByteCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ConsoleFixture, BellRingsAndShowsNothing) {
  console.clear_screen();
  console.move_cursor(5, 1);
  console.write_line("a\ab");
  EXPECT_EQ(keys.bells, 1);
  EXPECT_EQ(row(5), "ab");
}

TEST_F(ConsoleFixture, FormFeedClearsRowsOneTo24Only) {
  console.clear_screen();
  for (int r = 1; r <= 23; ++r) {
    console.move_cursor(r, 1);
    console.write_line("x");
  }
  console.move_cursor(25, 1);
  console.write_line("bottom");  // the line end from row 25 scrolls 1-24
  console.move_cursor(10, 1);
  console.write_line(
      "\x0c"
      "top");
  EXPECT_EQ(row(1), "top");
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(row(r), "") << "row " << r;
  EXPECT_EQ(row(25), "bottom");
}

TEST_F(ConsoleFixture, TextLongerThanTheRowWrapsAtColumn81) {
  console.clear_screen();
  console.move_cursor(3, 1);
  console.write_line(std::string(80, 'a') + "b");
  EXPECT_EQ(row(3), std::string(80, 'a'));
  EXPECT_EQ(row(4), "b");
  EXPECT_EQ(cursor(), std::make_pair(5, 1));
}

TEST_F(ConsoleFixture, WriteLineEndsTheLineFirstWhenTheTextWouldNotFit) {
  console.clear_screen();
  console.move_cursor(3, 70);
  console.write_line("123456789012");  // 12 > 81 - 70
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), "123456789012");

  console.move_cursor(6, 70);
  console.write_line("12345678901");  // 11 fits in columns 70 to 80
  EXPECT_EQ(row(6), std::string(69, ' ') + "12345678901");
  EXPECT_EQ(row(7), "");
}

TEST_F(ConsoleFixture, LineEndFromRow24ScrollsRowsOneTo24) {
  console.clear_screen();
  for (int r = 1; r <= 24; ++r) {
    console.move_cursor(r, 1);
    console.write_line("row " + std::to_string(r));
  }
  console.move_cursor(25, 1);
  console.write_line("status");
  // Writing row 24 scrolled once; the line end after row 25 scrolled again.
  EXPECT_EQ(row(1), "row 3");
  EXPECT_EQ(row(22), "row 24");
  EXPECT_EQ(row(23), "");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "status");
  EXPECT_EQ(cursor(), std::make_pair(24, 1));
}

TEST_F(ConsoleFixture, ClearScreenUsesTheCurrentColour) {
  console.set_foreground(4);
  console.move_cursor(9, 9);
  console.clear_screen();
  for (const Cell& cell : console.screen().cells) {
    ASSERT_EQ(cell, (Cell{' ', 4}));
  }
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(ConsoleFixture, WritesUseTheColourSetBeforeThem) {
  console.clear_screen();
  console.move_cursor(2, 1);
  console.set_foreground(15);
  console.write_line("hi");
  EXPECT_EQ(console.screen().at(2, 1), (Cell{'h', 15}));
  EXPECT_EQ(console.screen().at(2, 3).colour, kStartColour);
}

TEST_F(ConsoleFixture, OutOfRangeArgumentsAreIllegalFunctionCalls) {
  const std::vector<std::pair<int, int>> bad_positions = {
      {0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}};
  for (auto [r, c] : bad_positions) {
    try {
      console.move_cursor(r, c);
      ADD_FAILURE() << r << "," << c << " accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.message, "Illegal function call");
    }
  }
  EXPECT_NO_THROW(console.move_cursor(25, 80));
  EXPECT_NO_THROW(console.set_foreground(31));
  for (int colour : {32, -1}) {
    try {
      console.set_foreground(colour);
      ADD_FAILURE() << colour << " accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.message, "Illegal function call");
    }
  }
}

TEST_F(ConsoleFixture, PollKeyNeverWaitsAndWaitKeyWaits) {
  EXPECT_EQ(console.poll_key(), Key());
  keys.type(Key::extended(scan::kUp));
  keys.type(key_char('q'));
  EXPECT_EQ(console.poll_key(), Key::extended(scan::kUp));
  EXPECT_EQ(console.wait_key(), key_char('q'));
  // An empty script stands for a hang-up: the wait ends with the console
  // gone, and every read after it reports that end too.
  EXPECT_EQ(console.wait_key(), Key::ending(ConsoleEnd::kGone));
  keys.type(key_char('x'));
  EXPECT_EQ(console.poll_key(), Key::ending(ConsoleEnd::kGone));
}

// The first end a read reports is the one every later read reports, though
// the console would report another by then.
TEST_F(ConsoleFixture, TheFirstEndReadStays) {
  struct Case {
    const char* name;
    void (*script)(ScriptedKeyboard&);
    ConsoleEnd first;
  };
  const Case cases[] = {
      {"a stop request", [](ScriptedKeyboard& k) { k.stop_request(); }, ConsoleEnd::kStopRequest},
      {"Esc on the notice", [](ScriptedKeyboard& k) { k.escape_on_notice(); },
       ConsoleEnd::kEscapeOnNotice},
      {"the script used up", [](ScriptedKeyboard&) {}, ConsoleEnd::kGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeyboard script;
    TextConsole screen(script, test::kTestPause);
    script.type(key_char('a'));
    c.script(script);
    EXPECT_EQ(screen.wait_key(), key_char('a'));
    EXPECT_EQ(screen.wait_key(), Key::ending(c.first));
    script.type(key_char('b'));
    script.stop_request();
    EXPECT_EQ(screen.poll_key(), Key::ending(c.first));
    EXPECT_EQ(screen.wait_key(), Key::ending(c.first));
    EXPECT_EQ(script.keys_left(), 2u) << "the input was looked at again";
  }
}

TEST_F(ConsoleFixture, DiscardKeysDropsKeysTypedAheadAndShowsNothing) {
  keys.type_text("abc");
  keys.gap();
  keys.type(key_char('z'));
  console.clear_screen();
  console.write_line("drawn");
  console.discard_keys();
  EXPECT_EQ(keys.discards, 1);
  EXPECT_TRUE(keys.frames.empty());
  EXPECT_EQ(console.poll_key(), key_char('z'));
}

TEST_F(ConsoleFixture, DrawingReachesTheBackendOnlyWhenTheProgramWaits) {
  console.clear_screen();
  for (int r = 1; r <= 10; ++r) {
    console.move_cursor(r, 1);
    console.write_line("row " + std::to_string(r));
  }
  EXPECT_TRUE(keys.frames.empty());
  keys.type(key_char('a'));
  console.poll_key();
  ASSERT_EQ(keys.frames.size(), 1u);
  EXPECT_EQ(row_text(keys.frames[0], 10).substr(0, 6), "row 10");
  console.present();
  EXPECT_EQ(keys.frames.size(), 2u);
}

TEST_F(ConsoleFixture, FatalErrorReportsAndWaitsForAKeyTypedAfterThePause) {
  console.clear_screen();
  console.move_cursor(3, 10);
  console.write_line("before");
  keys.type_text("typed ahead");
  keys.gap();
  keys.type(key_char('k'));
  EXPECT_EQ(console.fatal_error("Disk full", 0x1A2B'0C3D), key_char('k'));
  // The cursor was on row 4 after "before": one line end, the report,
  // another line end (row 6 stays empty), then the closing line.
  EXPECT_EQ(row(5), "Disk full in module QRX      at address 1A2B:0C3D");
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(row(7), "Hit any key to return to system");
  EXPECT_EQ(cursor(), std::make_pair(8, 1));
  EXPECT_EQ(keys.pauses, 1);
  EXPECT_EQ(keys.last_pause, test::kTestPause);
  EXPECT_EQ(keys.discards, 1);
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_FALSE(keys.ran_out());
  // The report was on show before the pause.
  ASSERT_FALSE(keys.frames.empty());
  EXPECT_EQ(row_text(keys.frames.front(), 7).substr(0, 31), "Hit any key to return to system");
}

// An offer is one more line just above the closing one; the key that ends
// the report is handed back for the caller to act on.
TEST_F(ConsoleFixture, FatalErrorWithAnOfferShowsItAboveTheClosingLine) {
  console.clear_screen();
  keys.type_text("r");  // typed ahead: dropped
  keys.gap();
  keys.type(key_char('R'));
  EXPECT_EQ(console.fatal_error("Disk full", 0x0F01'031C, "Press R to try again."), key_char('R'));
  EXPECT_EQ(row(2), "Disk full in module QRX      at address 0F01:031C");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), "Press R to try again.");
  EXPECT_EQ(row(5), "Hit any key to return to system");
  EXPECT_EQ(cursor(), std::make_pair(6, 1));
  EXPECT_EQ(keys.keys_left(), 0u);
}

}  // namespace
}  // namespace tibrask
