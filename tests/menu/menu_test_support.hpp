// Shared helpers of the menu tests: tables of labels, a console on a key
// script, and the screen rendered as text or as colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "menu/menu.hpp"
#include "platform/byte_file.hpp"
#include "platform/console.hpp"
#include "platform/scripted_keyboard.hpp"
#include "table/name_table.hpp"

namespace tibrask::test {

// Every entry labelled with its prefix and its default name.
inline LevelNameTable default_table() {
  LevelNameTable table;
  for (int k = 1; k <= kEntryCount; ++k) {
    table.entry(k) = {label_prefix(k) + std::string(kDefaultNames[k - 1]), &kFieldSpecs[k - 1]};
  }
  return table;
}

// A keyboard that also keeps a copy of the screen as it was shown each time a
// key was read, so tests can see what stood on the screen while waiting, and,
// when asked, a copy of every screen shown (the console shows one per write).
class RecordingKeyboard final : public ConsoleBackend {
 public:
  ScriptedKeyboard script;
  Screen shown{};
  std::vector<Screen> at_reads;
  bool keep_shows = false;
  std::vector<Screen> shows;

  void show(const Screen& screen) override {
    shown = screen;
    if (keep_shows) shows.push_back(screen);
  }
  // A loop that polls an empty keyboard again and again instead of waiting
  // would never end; stop it here so the test fails instead of hanging.
  std::string read_key(bool wait) override {
    at_reads.push_back(shown);
    std::string key = script.read_key(wait);
    empty_polls_ = key.empty() ? empty_polls_ + 1 : 0;
    if (empty_polls_ > kMaxEmptyPolls) throw std::runtime_error("polled without waiting");
    return key;
  }
  void wait_for_input() override {
    empty_polls_ = 0;
    script.wait_for_input();
  }
  void discard_typeahead() override { script.discard_typeahead(); }
  void bell() override {}
  void pause() override {}

 private:
  static constexpr int kMaxEmptyPolls = 100;
  int empty_polls_ = 0;
};

// A console on a recording keyboard, with the file layer beside it.
struct ConsoleRig {
  RecordingKeyboard keys;
  ByteFile files;
  TextConsole console{keys, files};
};

// The glyph of a screen byte: the box characters as drawn, printable ASCII as
// itself, anything else as '?'.
inline std::string glyph(std::uint8_t byte) {
  switch (byte) {
    case 0xDA: return "┌";
    case 0xC4: return "─";
    case 0xBF: return "┐";
    case 0xB3: return "│";
    case 0xC0: return "└";
    case 0xD9: return "┘";
    default: break;
  }
  if (byte >= 32 && byte < 127) return std::string(1, static_cast<char>(byte));
  return "?";
}

// The 25 rows as text, trailing spaces dropped, each row ended by '\n'.
inline std::string render(const Screen& screen) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int column = 1; column <= kColumns; ++column) line += glyph(screen.at(row, column).byte);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + '\n';
  }
  return out;
}

// The colours of rows first to last, one hexadecimal digit a cell ('.' above 15).
inline std::string colour_map(const Screen& screen, int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const int colour = screen.at(row, column).colour;
      out += colour < 16 ? "0123456789ABCDEF"[colour] : '.';
    }
    out += '\n';
  }
  return out;
}

// The bytes shown in row r from column c on, length n.
inline std::string cells_text(const Screen& screen, int row, int column, std::size_t n) {
  return screen.row_text(row).substr(static_cast<std::size_t>(column - 1), n);
}

// Whether every cell of item k's current text shows in the given colour.
inline bool item_in_colour(const Screen& screen, const LevelNameTable& table, int item,
                           int colour) {
  const ItemPosition at = item_position(item);
  const std::string_view text = item_text(table, item);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (screen.at(at.row, at.column + static_cast<int>(i)).colour != colour) return false;
  }
  return true;
}

// The items whose text shows wholly in colour 15.
inline std::vector<int> highlighted_items(const Screen& screen, const LevelNameTable& table) {
  std::vector<int> items;
  for (int k = 1; k <= kItemCount; ++k) {
    if (item_in_colour(screen, table, k, kHighlightColour)) items.push_back(k);
  }
  return items;
}

// Runs the test in a fresh empty directory and goes back afterwards.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "menu-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

}  // namespace tibrask::test
