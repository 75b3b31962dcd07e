// The main flow with the scripted keyboard: centring, the title and error
// screens, and failures ending through the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/main_flow.hpp"
#include "menu/menu.hpp"
#include "platform/byte_file.hpp"
#include "platform/console.hpp"
#include "table/sample.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scripted_keyboard.hpp"

namespace tibrask {
namespace {

namespace fs = std::filesystem;
using test::key_char;
using test::ScriptedKeyboard;
using test::TempDir;

using namespace test::keys;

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
    TextConsole console(keys);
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

// Runs the program on elma.res in a scratch folder of its own.
struct MainFlowTest : ::testing::Test {
  TempDir dir;
  fs::path resource = dir.file("elma.res");
  ScriptedKeyboard keys;
  ByteFile files;
  TextConsole console{keys};

  std::string row(int r) const {
    std::string text = console.screen().row_text(r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // Runs the program until it ends; false if it ran out of keys first.
  bool run() {
    EXPECT_EQ(run_program(console, files, resource, true).status, 0);
    EXPECT_FALSE(files.is_open(kResourceFileNumber));
    return !keys.ran_out();
  }
};

TEST_F(MainFlowTest, AMissingFileIsCreatedAndTheErrorScreenWaitsForAFreshKey) {
  keys.type_text("typed during the search");
  keys.gap();
  keys.type(key_char('x'));
  ASSERT_TRUE(run());
  EXPECT_TRUE(fs::exists(resource));
  EXPECT_EQ(fs::file_size(resource), 0u);
  EXPECT_EQ(row(1), std::string(37, ' ') + "ERROR!");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), std::string(27, ' ') + "Can't find level names...");
  EXPECT_EQ(row(4), std::string(29, ' ') + "Press any key to quit");
  for (int r = 5; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
  EXPECT_EQ(console.screen().at(1, 38).colour, kStartColour);
  EXPECT_EQ(keys.keys_left(), 0u);
}

TEST_F(MainFlowTest, WithoutAKeyTheErrorScreenKeepsWaiting) {
  keys.type_text("early");
  EXPECT_FALSE(run());
  EXPECT_EQ(row(1), std::string(37, ' ') + "ERROR!");
}

TEST_F(MainFlowTest, EachScreenReachesTheBackendAsOneFrame) {
  keys.gap();
  keys.type(key_char('x'));
  ASSERT_TRUE(run());
  // The title while the search runs, the error screen while it waits (once
  // more as the key is read), and the screen as the program leaves it.
  ASSERT_GE(keys.frames.size(), 2u);
  EXPECT_EQ(keys.frames[0].row_text(1).substr(35, 11), "Tibrask 1.0");
  EXPECT_EQ(keys.frames[0].row_text(4).substr(18, 44),
            "Please wait - checking your elma.res-file...");
  EXPECT_EQ(keys.frames[1].row_text(1).substr(37, 6), "ERROR!");
  EXPECT_LE(keys.frames.size(), 4u);
  // The key that ends it was read with the error screen on show.
  EXPECT_EQ(keys.at_reads.back().row_text(1).substr(37, 6), "ERROR!");
}

TEST_F(MainFlowTest, AFileWithoutTheTableShowsTheErrorScreenAndIsNotChanged) {
  write_sample(resource.string(), SampleOptions{.marker_position = 700000, .size = 760000});
  const auto before = test::read_file_bytes(resource);
  keys.gap();
  keys.type(key_char('x'));
  ASSERT_TRUE(run());
  EXPECT_EQ(row(1), std::string(37, ' ') + "ERROR!");
  EXPECT_EQ(test::read_file_bytes(resource), before);
}

TEST_F(MainFlowTest, TheTitleGivesWayToTheMenuWhenTheTableIsFound) {
  write_sample(resource.string(), SampleOptions{});
  const auto before = test::read_file_bytes(resource);
  keys.gap();
  keys.type(kDown);
  keys.type(kEnter);
  keys.type_text("Renamed\r");
  keys.type(kEsc);
  ASSERT_TRUE(run());
  // The menu stands on a cleared screen: no title line is left.
  EXPECT_EQ(console.screen().at(1, 1).byte, 0xDA);
  EXPECT_EQ(row(2).substr(0, 13), "\xb3 01. Warm Up");
  EXPECT_EQ(row(3).substr(0, 13), "\xb3 02. Renamed");
  EXPECT_EQ(console.screen().at(3, 3).colour, kHighlightColour);
  for (int r = 22; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
  // Esc keeps the file as it was.
  EXPECT_EQ(test::read_file_bytes(resource), before);
}

TEST_F(MainFlowTest, DoneSavesTheRenamesAndLeavesABlankScreen) {
  const SampleOptions options{};
  write_sample(resource.string(), options);
  std::vector<std::uint8_t> expected = *test::read_file_bytes(resource);
  keys.gap();
  for (int i = 0; i < 11; ++i) keys.type(kDown);
  keys.type(kEnter);
  keys.type_text("Abc\r");
  keys.type(kRight);
  keys.type(kRight);
  for (int i = 0; i < 6; ++i) keys.type(kDown);  // 12 -> 50 -> 56
  keys.type(kEnter);
  ASSERT_TRUE(run());

  const std::string field = "Abc" + std::string(15, ' ');
  const FilePosition base = options.marker_position + kBaseOffset;
  const auto start = static_cast<std::size_t>(base - 1 + field_spec(12).offset);
  std::copy(field.begin(), field.end(), expected.begin() + static_cast<std::ptrdiff_t>(start));
  EXPECT_EQ(test::read_file_bytes(resource), expected);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
  EXPECT_EQ(keys.frames.back().row_text(1), std::string(80, ' '));
}

TEST_F(MainFlowTest, AnUnreadableFileEndsThroughTheFailureReport) {
  fs::create_directory(resource);
  keys.gap();
  keys.type(key_char('k'));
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
