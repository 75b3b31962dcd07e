// The main flow with the scripted keyboard: centring, the title and error
// screens, and failures ending through the report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/main_flow.hpp"
#include "menu/menu.hpp"
#include "platform/byte_file.hpp"
#include "platform/console.hpp"
#include "platform/scripted_keyboard.hpp"
#include "table/sample.hpp"

namespace tibrask {
namespace {

namespace fs = std::filesystem;

TEST(CenterText, ColumnsFollowTheTiesToEvenRule) {
  struct Case {
    std::string_view text;
    int column;
  };
  const Case cases[] = {
      {"Tibrask 1.0", 36},
      {"by Zumbrek", 36},
      {"Please wait - checking your elma.res-file...", 19},
      {"ERROR!", 38},
      {"Can't find level names...", 28},
      {"Press any key to quit", 30},
      {"x", 40},
      {"", 41},
      {std::string_view("0123456789012345678901234567890123456789"
                        "0123456789012345678901234567890123456789"),
       1},
  };
  for (const Case& c : cases) {
    ScriptedKeyboard keys;
    ByteFile files;
    TextConsole console(keys, files);
    console.clear_screen();
    center_text(console, 5, c.text);
    EXPECT_EQ(centred_column(c.text.size()), c.column) << c.text;
    const std::string row = console.screen().row_text(5);
    EXPECT_EQ(row.substr(c.column - 1, c.text.size()), c.text);
    EXPECT_EQ(row.find_first_not_of(' '), c.text.empty() ? std::string::npos
                                                          : std::size_t(c.column - 1));
    EXPECT_EQ(console.screen().cursor_row, 6);
    EXPECT_EQ(console.screen().cursor_column, 1);
  }
}

// Runs the program in a scratch directory of its own.
struct MainFlowTest : ::testing::Test {
  fs::path dir;
  fs::path previous;
  ScriptedKeyboard keys;
  ByteFile files;
  TextConsole console{keys, files};

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tibrask-flow-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  std::string row(int r) const {
    std::string text = console.screen().row_text(r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // Runs the program until it ends; returns false if it asked for more keys.
  bool run() {
    try {
      run_program(console, files);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
    ADD_FAILURE() << "run_program returned";
    return false;
  }
};

TEST_F(MainFlowTest, AMissingFileIsCreatedAndTheErrorScreenWaitsForAFreshKey) {
  keys.type_text("typed during the search");
  keys.gap();
  keys.type("x");
  ASSERT_TRUE(run());
  EXPECT_TRUE(fs::exists("elma.res"));
  EXPECT_EQ(fs::file_size("elma.res"), 0u);
  EXPECT_EQ(row(1), std::string(37, ' ') + "ERROR!");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), std::string(27, ' ') + "Can't find level names...");
  EXPECT_EQ(row(4), std::string(29, ' ') + "Press any key to quit");
  for (int r = 5; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
  EXPECT_EQ(console.screen().at(1, 38).colour, kStartColour);
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_FALSE(files.is_open(kResourceFileNumber));
}

TEST_F(MainFlowTest, WithoutAKeyTheErrorScreenKeepsWaiting) {
  keys.type_text("early");
  EXPECT_FALSE(run());
  EXPECT_EQ(row(1), std::string(37, ' ') + "ERROR!");
}

TEST_F(MainFlowTest, AFileWithoutTheTableShowsTheErrorScreenAndIsNotChanged) {
  write_sample("elma.res", SampleOptions{.marker_position = 700000, .size = 760000});
  const auto before = fs::file_size("elma.res");
  keys.gap();
  keys.type("x");
  ASSERT_TRUE(run());
  EXPECT_EQ(row(1), std::string(37, ' ') + "ERROR!");
  EXPECT_EQ(fs::file_size("elma.res"), before);
}

TEST_F(MainFlowTest, TheTitleGivesWayToTheMenuWhenTheTableIsFound) {
  write_sample("elma.res", SampleOptions{});
  keys.gap();
  keys.type("\x1b");
  ASSERT_TRUE(run());
  // The menu stands on a cleared screen: no title line is left.
  EXPECT_EQ(console.screen().at(1, 1).byte, 0xDA);
  EXPECT_EQ(row(2).substr(0, 13), "\xb3 01. Warm Up");
  EXPECT_EQ(console.screen().at(2, 3).colour, kHighlightColour);
  for (int r = 22; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
}

TEST_F(MainFlowTest, AnUnreadableFileEndsThroughTheFailureReport) {
  fs::create_directory("elma.res");
  keys.gap();
  keys.type("k");
  ASSERT_TRUE(run());
  // The title stays; the report follows the title's last line.
  EXPECT_EQ(row(4), std::string(18, ' ') + "Please wait - checking your elma.res-file...");
  EXPECT_EQ(row(6).substr(0, 55),
            "Path/File access error in module QRX      at address 0F");
  EXPECT_EQ(row(8), "Hit any key to return to system");
  EXPECT_EQ(keys.pauses, 1);
}

}  // namespace
}  // namespace tibrask
