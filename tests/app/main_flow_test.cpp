// The main flow with the scripted keyboard: centring, the title and error
// screens, and failures ending through the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_flow.hpp"
#include "menu/menu_screen.hpp"
#include "platform/byte_file.hpp"
#include "platform/text_console.hpp"
#include "table/load_save.hpp"
#include "table/sample.hpp"
#include "tests/support/console_view.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scripted_keyboard.hpp"

namespace tibrask {
namespace {

namespace fs = std::filesystem;
using test::key_char;
using test::row_text;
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
    TextConsole console(keys, test::kTestPause);
    console.clear_screen();
    center_text(console, 5, c.text);
    EXPECT_EQ(centred_column(c.text.size()), c.column) << c.text;
    const std::string row = row_text(console.screen(), 5);
    const auto start = static_cast<std::size_t>(c.column - 1);
    EXPECT_EQ(row.substr(start, c.text.size()), c.text);
    EXPECT_EQ(row.find_first_not_of(' '), c.text.empty() ? std::string::npos : start);
    EXPECT_EQ(console.screen().cursor_row, 6);
    EXPECT_EQ(console.screen().cursor_column, 1);
  }
}

// A scripted keyboard that runs an action as a given key is read: how a
// test changes the file while the program waits for the user.
class KeyboardWithActions : public ScriptedKeyboard {
 public:
  // Runs action when key is next read.
  void on(Key key, std::function<void()> action) { actions_.emplace_back(key, std::move(action)); }

  Key read_key(bool wait) override {
    const Key key = ScriptedKeyboard::read_key(wait);
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
      if (it->first == key) {
        const std::function<void()> action = std::move(it->second);
        actions_.erase(it);
        action();
        break;
      }
    }
    return key;
  }

 private:
  std::vector<std::pair<Key, std::function<void()>>> actions_;
};

// Runs the program on elma.res in a scratch folder of its own.
struct MainFlowTest : ::testing::Test {
  TempDir dir;
  fs::path resource = dir.file("elma.res");
  KeyboardWithActions keys;
  ByteFile files;
  TextConsole console{keys, test::kTestPause};
  ProgramEnd end;

  std::string row(int r) const {
    std::string text = row_text(console.screen(), r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // Runs the program until it ends; false if it ran out of keys first.
  bool run() {
    end = run_program(console, files, resource);
    EXPECT_FALSE(files.is_open(kResourceFileNumber));
    return !keys.ran_out();
  }
};

TEST_F(MainFlowTest, AMissingFileIsNotCreatedAndTheErrorScreenWaitsForAFreshKey) {
  keys.type_text("typed during the search");
  keys.gap();
  keys.type(key_char('x'));
  ASSERT_TRUE(run());
  EXPECT_FALSE(fs::exists(resource));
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
  EXPECT_EQ(row_text(keys.frames[0], 1).substr(35, 11), "Tibrask 1.0");
  EXPECT_EQ(row_text(keys.frames[0], 4).substr(18, 44),
            "Please wait - checking your elma.res-file...");
  EXPECT_EQ(row_text(keys.frames[1], 1).substr(37, 6), "ERROR!");
  EXPECT_LE(keys.frames.size(), 4u);
  // The key that ends it was read with the error screen on show.
  EXPECT_EQ(row_text(keys.at_reads.back(), 1).substr(37, 6), "ERROR!");
}

// Ctrl+C while the search runs ends the program by a stop request, as an
// interrupt ends a program that reads no keys: no screen after the title,
// nothing handed back, the file as it was. After the search it is a key
// again, which dismisses the error screen as any key does.
TEST_F(MainFlowTest, CtrlCDuringTheSearchEndsTheProgramAndAfterItIsAKey) {
  const Key kCtrlC = Key::character(key_byte::kBreak);
  struct Case {
    const char* what;
    bool table;                 // the file holds a table, else it is missing
    std::vector<Key> searched;  // typed during the search
    std::vector<Key> after;     // typed after it, as the next screen waits
    bool interrupted;
  };
  const Case cases[] = {
      {"during a search that finds nothing", false, {key_char('a'), kCtrlC, kDown}, {kEnter}, true},
      {"during a search that finds the table", true, {kCtrlC}, {kDown, kEnter, kEsc}, true},
      {"on the error screen", false, {key_char('a')}, {kCtrlC}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir scratch;
    const fs::path path = scratch.file("elma.res");
    if (c.table) write_sample(path.string(), SampleOptions{});
    const auto before = test::read_file_bytes(path);
    ScriptedKeyboard script;
    for (const Key key : c.searched) script.type(key);
    script.gap();
    for (const Key key : c.after) script.type(key);
    TextConsole screen(script, test::kTestPause);
    ByteFile handle;
    EXPECT_EQ(run_program(screen, handle, path).unsaved, "");
    EXPECT_EQ(script.interrupt_keys_turned_on, 1);
    EXPECT_FALSE(script.interrupt_keys) << "still on when the program ended";
    // On before the title reaches the screen: a Ctrl+C typed once it shows
    // interrupts.
    ASSERT_FALSE(script.interrupt_keys_at_frames.empty());
    EXPECT_TRUE(script.interrupt_keys_at_frames.front())
        << "the title shown before Ctrl+C interrupts";
    EXPECT_EQ(screen.stop_requested(), c.interrupted);
    EXPECT_EQ(test::read_file_bytes(path), before);
    EXPECT_FALSE(fs::exists(path) && !c.table) << "the missing file was created";
    const std::string top = row_text(screen.screen(), 1);
    if (c.interrupted) {
      for (const Screen& frame : script.frames) {
        EXPECT_EQ(row_text(frame, 1).substr(35, 11), "Tibrask 1.0") << "a screen after the title";
      }
      EXPECT_TRUE(script.at_reads.empty()) << "a key was read after the search";
    } else {
      EXPECT_EQ(top.substr(37, 6), "ERROR!");
      EXPECT_EQ(script.keys_left(), 0u);
    }
  }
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
  EXPECT_EQ(row_text(keys.frames.back(), 1), std::string(80, ' '));
}

TEST_F(MainFlowTest, AnUnreadableFileEndsThroughTheFailureReport) {
  fs::create_directory(resource);
  keys.gap();
  keys.type(key_char('k'));
  ASSERT_TRUE(run());
  // The title stays; the report follows the title's last line.
  EXPECT_EQ(row(4), std::string(18, ' ') + "Please wait - checking your elma.res-file...");
  EXPECT_EQ(row(6).substr(0, 55), "Path/File access error in module QRX      at address 0F");
  EXPECT_EQ(row(8), "Hit any key to return to system");
  EXPECT_EQ(keys.pauses, 1);
}

// The keys that rename entry 12 to "Abc" and then stand on Done, with F1
// (which the menu ignores) typed in between for a test's action.
void rename_12_then_to_done(ScriptedKeyboard& keys) {
  keys.gap();
  for (int i = 0; i < 11; ++i) keys.type(kDown);
  keys.type(kEnter);
  keys.type_text("Abc\r");
  keys.type(kF1);
  keys.type(kRight);
  keys.type(kRight);
  for (int i = 0; i < 6; ++i) keys.type(kDown);  // 12 -> 50 -> 56
}

// A failed save keeps its report's two lines with a note between them. A
// file that cannot be opened (a folder in its place) gets the offer of R,
// which tries the whole save again; any other key ends with the renames
// handed back unsaved. A file changed since the load (here deleted) gets
// no R, which would find it changed again, but the note that the renames
// are kept: every key ends with them handed back.
TEST_F(MainFlowTest, AFailedSaveOffersRUnlessTheFileChangedAndKeepsTheRenames) {
  enum class Failure { kFolder, kChanged };
  struct Case {
    const char* what;
    Failure failure;
    std::vector<Key> after_report;  // each typed after a gap, as the report waits
    bool file_back_on_retry;        // the file is put back as the first key is read
    bool saved;
    int reports;
  };
  const Case cases[] = {
      {"R once the file is back saves", Failure::kFolder, {key_char('R')}, true, true, 1},
      {"lower-case r works too", Failure::kFolder, {key_char('r')}, true, true, 1},
      {"R while it is still a folder fails again",
       Failure::kFolder,
       {key_char('R'), key_char('x')},
       false,
       false,
       2},
      {"another key ends unsaved", Failure::kFolder, {key_char('x')}, false, false, 1},
      {"R after a change ends unsaved", Failure::kChanged, {key_char('R')}, true, false, 1},
      {"another key after a change ends unsaved",
       Failure::kChanged,
       {key_char('x')},
       false,
       false,
       1},
      {"a stop request ends unsaved",
       Failure::kChanged,
       {Key::ending(ConsoleEnd::kStopRequest)},
       false,
       false,
       1},
      {"the console gone ends unsaved", Failure::kChanged, {}, false, false, 1},
  };
  const SampleOptions options{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir scratch;
    const fs::path path = scratch.file("elma.res");
    write_sample(path.string(), options);
    const std::vector<std::uint8_t> original = *test::read_file_bytes(path);
    KeyboardWithActions script;
    rename_12_then_to_done(script);
    // Between the load and Done: gone, which the save finds a change, or a
    // folder in its place, which it cannot open.
    script.on(kF1, [&] {
      fs::remove(path);
      if (c.failure == Failure::kFolder) fs::create_directory(path);
    });
    script.type(kEnter);
    for (const Key& key : c.after_report) {
      script.gap();
      if (key.is_ending()) {
        script.stop_request();
      } else {
        script.type(key);
      }
    }
    if (c.file_back_on_retry) {
      script.on(c.after_report.front(), [&] {
        fs::remove(path);
        test::write_file_bytes(path, original);
      });
    }
    TextConsole screen(script, test::kTestPause);
    ByteFile handle;
    const ProgramEnd ended = run_program(screen, handle, path);
    EXPECT_FALSE(handle.is_open(kResourceFileNumber));
    EXPECT_EQ(script.pauses, c.reports);
    EXPECT_EQ(script.keys_left(), 0u);

    const auto row = [&](int r) { return row_text(screen.screen(), r); };
    if (c.saved) {
      EXPECT_EQ(ended.unsaved, "");
      const auto after = test::read_file_bytes(path);
      ASSERT_TRUE(after);
      EXPECT_EQ(after->size(), original.size());
      const FilePosition base = options.marker_position + kBaseOffset;
      EXPECT_EQ(test::byte_at(*after, base + field_spec(12).offset), 'A');
      EXPECT_EQ(row(2), std::string(80, ' ')) << "no report after the save";
      continue;
    }
    EXPECT_EQ(ended.unsaved, "12. Abc\n");
    const std::string_view note = c.failure == Failure::kChanged ? kRenamesKeptNote : kRetryOffer;
    if (c.failure == Failure::kChanged) {
      EXPECT_EQ(row(2).substr(0, 72),
                "File changed since it was loaded in module QRX      at address 0E01:0100");
    } else {
      EXPECT_EQ(row(2).substr(0, 33), "Path/File access error in module ");
    }
    EXPECT_EQ(row(3), std::string(80, ' '));
    EXPECT_EQ(row(4).substr(0, note.size()), note);
    EXPECT_EQ(row(4).substr(note.size()), std::string(80 - note.size(), ' '));
    EXPECT_EQ(row(5).substr(0, 31), "Hit any key to return to system");
    if (c.failure == Failure::kChanged && !c.file_back_on_retry) {
      EXPECT_FALSE(fs::exists(path)) << "the file was created again";
    }
    if (c.file_back_on_retry) {
      EXPECT_EQ(test::read_file_bytes(path), original);
    }
  }
}

// Esc on the notice of a window too small, over the report of a failed
// save, throws the renames away as it does over the menu.
TEST_F(MainFlowTest, EscOnTheNoticeOverAFailedSavesReportThrowsTheRenamesAway) {
  TempDir scratch;
  const fs::path path = scratch.file("elma.res");
  write_sample(path.string(), SampleOptions{});
  KeyboardWithActions script;
  rename_12_then_to_done(script);
  script.on(kF1, [&] { fs::remove(path); });
  script.type(kEnter);
  script.gap();
  script.escape_on_notice();
  TextConsole screen(script, test::kTestPause);
  ByteFile handle;
  const ProgramEnd ended = run_program(screen, handle, path);
  EXPECT_EQ(script.pauses, 1);
  EXPECT_EQ(row_text(screen.screen(), 4).substr(0, kRenamesKeptNote.size()), kRenamesKeptNote);
  EXPECT_EQ(ended.unsaved, "");
  EXPECT_FALSE(fs::exists(path)) << "the file was created again";
}

// How the program ends decides whether the renames come back unsaved: Esc,
// in the menu or on the notice of a window too small, throws them away;
// Ctrl+C in the prompt, a stop request and the console gone keep them. An
// ending key in the script stands for the end the console reports.
TEST_F(MainFlowTest, RenamesNotSavedAreHandedBackUnlessEscThrewThemAway) {
  struct Case {
    const char* what;
    std::vector<Key> end;  // typed after renaming 12 and 13
    std::string unsaved;
  };
  const Key kBreak = Key::character(key_byte::kBreak);
  const Key kEscOnNotice = Key::ending(ConsoleEnd::kEscapeOnNotice);
  const Key kStopRequest = Key::ending(ConsoleEnd::kStopRequest);
  const std::string kBoth = "12. Abc\n13. H\\\\\u00fc\n";
  const Case cases[] = {
      {"Esc", {kEsc}, ""},
      {"Esc on the notice over the menu", {kEscOnNotice}, ""},
      {"Esc on the notice over the prompt", {kEnter, key_char('Z'), kEscOnNotice}, ""},
      {"Ctrl+C in the next prompt", {kEnter, key_char('Z'), kBreak, Key(), key_char('k')}, kBoth},
      {"a stop request in the menu", {kStopRequest}, kBoth},
      {"a stop request in the prompt", {kEnter, key_char('Z'), kStopRequest}, kBoth},
      {"the console gone in the menu", {}, kBoth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir scratch;
    const fs::path path = scratch.file("elma.res");
    write_sample(path.string(), SampleOptions{});
    const auto original = test::read_file_bytes(path);
    ScriptedKeyboard script;
    script.gap();
    for (int i = 0; i < 11; ++i) script.type(kDown);
    script.type(kEnter);
    script.type_text("Abc\r");
    script.type(kDown);
    script.type(kEnter);
    script.type_text("H\\\x81\r");  // bytes the list spells as \\ and its glyph
    for (const Key& key : c.end) {
      if (key.empty()) {
        script.gap();
      } else if (key == kEscOnNotice) {
        script.escape_on_notice();
      } else if (key == kStopRequest) {
        script.stop_request();
      } else {
        script.type(key);
      }
    }
    TextConsole screen(script, test::kTestPause);
    ByteFile handle;
    EXPECT_EQ(run_program(screen, handle, path).unsaved, c.unsaved);
    EXPECT_EQ(test::read_file_bytes(path), original);
  }
}

}  // namespace
}  // namespace tibrask
