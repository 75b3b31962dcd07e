// Driving the menu of the real program: the texts and colours it should
// show, waiting for them, moving the highlight and renaming, and sample
// resource files to run it on.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/e2e/program.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {

inline constexpr int kDone = 56;

// A 1-based row, column or item number as an index.
constexpr std::size_t index_of(int number) { return static_cast<std::size_t>(number); }

// What the rename prompt shows before the typed line, from row 22, column 3.
inline const std::string kPromptText = "Type a new name: ";

// Screen row and column of menu item k: three columns of 19, 19 and 17
// entries, "Done" at the foot of the third.
inline CursorPosition item_place(int item) {
  if (item <= 19) return {item + 1, 3};
  if (item <= 38) return {item - 18, 31};
  if (item <= 55) return {item - 37, 59};
  return {20, 59};
}

// The 56 texts of the menu, from the names a sample file holds.
struct MenuTexts {
  std::array<std::string, kDone + 1> text;  // 1-based

  MenuTexts() {
    for (int k = 1; k <= 55; ++k) {
      char prefix[8];
      std::snprintf(prefix, sizeof prefix, "%02d. ", k);
      text[index_of(k)] = prefix + std::string(kDefaultNames[index_of(k - 1)]);
    }
    text[kDone] = "    Done";
  }
  std::string& operator[](int k) { return text[static_cast<std::size_t>(k)]; }
  const std::string& operator[](int k) const { return text[static_cast<std::size_t>(k)]; }
};

// The UTF-8 rows the menu screen shows.
inline std::array<std::string, 25> menu_rows(const MenuTexts& texts) {
  std::array<std::u32string, 25> grid;
  grid[0] = U"\u250C" + std::u32string(78, U'\u2500') + U"\u2510";
  for (int row = 2; row <= 20; ++row)
    grid[index_of(row - 1)] = U"\u2502" + std::u32string(78, U' ') + U"\u2502";
  grid[20] = U"\u2514" + std::u32string(78, U'\u2500') + U"\u2518";
  for (int row = 22; row <= 25; ++row) grid[index_of(row - 1)] = std::u32string(80, U' ');
  for (int k = 1; k <= kDone; ++k) {
    const CursorPosition at = item_place(k);
    const std::string& t = texts[k];
    for (std::size_t i = 0; i < t.size(); ++i) {
      grid[index_of(at.row - 1)][index_of(at.column - 1) + i] = static_cast<unsigned char>(t[i]);
    }
  }
  std::array<std::string, 25> rows;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (char32_t c : grid[r]) rows[r] += test::utf8(c);
  }
  return rows;
}

// How a test reads the console colour of a cell.
using ColourOf = int (*)(const CellInfo&);
// The terminal's palette index is the console colour.
inline int foreground_of(const CellInfo& cell) { return cell.foreground; }

// What differs between the screen and the menu with item selected
// highlighted; empty when they agree. Colours: box 7, items 8, the
// highlighted item 15 and nothing else in 15. Only the top left 80 x 25
// cells count.
inline std::string menu_mismatch(const PtyTerminal& term, const MenuTexts& texts, int selected,
                                 ColourOf colour_of = foreground_of) {
  const auto rows = menu_rows(texts);
  for (int row = 1; row <= 25; ++row) {
    if (term.text(row, 1, 80) != rows[index_of(row - 1)]) {
      return "row " + std::to_string(row) + " should be\n  |" + rows[index_of(row - 1)] + "|";
    }
  }
  // Colour expected at each non-blank cell.
  std::array<std::array<int, 81>, 26> colour{};
  for (std::size_t column = 1; column <= 80; ++column) colour[1][column] = colour[21][column] = 7;
  for (std::size_t row = 2; row <= 20; ++row) colour[row][1] = colour[row][80] = 7;
  for (int k = 1; k <= kDone; ++k) {
    const CursorPosition at = item_place(k);
    for (std::size_t i = 0; i < texts[k].size(); ++i) {
      colour[index_of(at.row)][index_of(at.column) + i] = k == selected ? 15 : 8;
    }
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const CellInfo c = term.cell(row, column);
      if (c.utf8 == " ") continue;
      const int expected = colour[index_of(row)][index_of(column)];
      if (colour_of(c) != expected) {
        return "cell " + std::to_string(row) + "," + std::to_string(column) + " \"" + c.utf8 +
               "\" has colour " + std::to_string(colour_of(c)) + ", not " +
               std::to_string(expected) + " (highlight on item " + std::to_string(selected) + ")";
      }
    }
  }
  return "";
}

// Waits until the menu shows texts with item selected highlighted.
inline ::testing::AssertionResult wait_for_menu(PtyTerminal& term, const MenuTexts& texts,
                                                int selected,
                                                Milliseconds timeout = kDefaultTimeout,
                                                ColourOf colour_of = foreground_of) {
  auto shown =
      term.wait_for([&] { return menu_mismatch(term, texts, selected, colour_of).empty(); },
                    "the menu, item " + std::to_string(selected) + " highlighted", timeout);
  if (!shown) return shown << menu_mismatch(term, texts, selected, colour_of);
  return shown;
}

// The bytes of a sample file with the fields named holding the names, cut
// or padded to their widths.
inline std::vector<std::uint8_t> renamed(const SampleOptions& options,
                                         const std::vector<std::pair<int, std::string>>& names) {
  std::vector<std::uint8_t> bytes = make_sample(options);
  for (const auto& [entry, name] : names) {
    const FieldSpec& field = field_spec(entry);
    const auto first =
        static_cast<std::size_t>(options.marker_position - 1 + kBaseOffset + field.offset);
    for (int i = 0; i < field.width; ++i) {
      bytes[first + static_cast<std::size_t>(i)] =
          i < static_cast<int>(name.size()) ? static_cast<std::uint8_t>(name[index_of(i)]) : ' ';
    }
  }
  return bytes;
}

// A test directory holding a sample resource file.
struct SampleDir {
  TempDir dir;
  SampleOptions options;
  std::vector<std::uint8_t> bytes;

  SampleDir() {
    bytes = make_sample(options);
    write_sample(dir.file("elma.res"), options);
  }
  // The file's bytes with field k holding text cut or padded to its width.
  std::vector<std::uint8_t> with_name(int k, const std::string& text) const {
    return renamed(options, {{k, text}});
  }
  ::testing::AssertionResult file_is(const std::vector<std::uint8_t>& expected) const {
    const auto actual = read_file_bytes(dir.file("elma.res"));
    if (!actual) return ::testing::AssertionFailure() << "elma.res cannot be read";
    if (actual->size() != expected.size()) {
      return ::testing::AssertionFailure()
             << "elma.res has " << actual->size() << " bytes, not " << expected.size();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if ((*actual)[i] != expected[i]) {
        return ::testing::AssertionFailure()
               << "elma.res differs first at byte " << i + 1 << ": " << int{(*actual)[i]}
               << " instead of " << int{expected[i]};
      }
    }
    return ::testing::AssertionSuccess();
  }
};

// Shows that the keys typed last did nothing to the menu, whose highlight
// stays on item: a sentinel pair of keys (Down and Up, or Up and Down on
// Done) moves the highlight off item and back, and once each has shown,
// everything typed before them has been read.
inline ::testing::AssertionResult menu_still_on(PtyTerminal& term, const MenuTexts& texts, int item,
                                                ColourOf colour_of = foreground_of) {
  const bool on_done = item == kDone;
  term.send_key(on_done ? VTERM_KEY_UP : VTERM_KEY_DOWN);
  auto away =
      wait_for_menu(term, texts, on_done ? kDone - 1 : item + 1, kDefaultTimeout, colour_of);
  if (!away) return away << " (the sentinel key after keys that should do nothing)";
  term.send_key(on_done ? VTERM_KEY_DOWN : VTERM_KEY_UP);
  return wait_for_menu(term, texts, item, kDefaultTimeout, colour_of);
}

// Types key n times.
inline void press(PtyTerminal& term, VTermKey key, int n = 1) {
  for (int i = 0; i < n; ++i) term.send_key(key);
}

// Moves the highlight down from item from to item to.
inline ::testing::AssertionResult go_down_to(PtyTerminal& term, const MenuTexts& texts, int from,
                                             int to, ColourOf colour_of = foreground_of) {
  press(term, VTERM_KEY_DOWN, to - from);
  return wait_for_menu(term, texts, to, kDefaultTimeout, colour_of);
}

// Moves the highlight from item 1 to Done.
inline ::testing::AssertionResult go_to_done(PtyTerminal& term, const MenuTexts& texts,
                                             ColourOf colour_of = foreground_of) {
  auto down = go_down_to(term, texts, 1, 19, colour_of);
  if (!down) return down;
  press(term, VTERM_KEY_RIGHT, 2);
  return wait_for_menu(term, texts, kDone, kDefaultTimeout, colour_of);
}

// Enter on the highlighted entry: waits until the prompt stands under the
// menu.
inline ::testing::AssertionResult open_prompt(PtyTerminal& term) {
  term.send("\r");
  return term.wait_for_text(22, 3, kPromptText);
}

// Waits until the prompt row holds the prompt and exactly line after it.
inline ::testing::AssertionResult prompt_holds(PtyTerminal& term, const std::string& line) {
  return term.wait_for_text(
      22, 3, kPromptText + line + std::string(78 - kPromptText.size() - line.size(), ' '));
}

// Enter on entry k (selected), types text at the prompt and accepts it; the
// label of k becomes its prefix and text cut to the field width.
inline ::testing::AssertionResult rename(PtyTerminal& term, MenuTexts& texts, int k,
                                         const std::string& text,
                                         ColourOf colour_of = foreground_of) {
  auto prompt = open_prompt(term);
  if (!prompt) return prompt;
  if (term.cell(22, 3).foreground != 15) {
    return ::testing::AssertionFailure() << "prompt not in colour 15\n" << term.dump();
  }
  term.send(text);
  term.send("\r");
  const std::size_t width = kDefaultNames[static_cast<std::size_t>(k - 1)].size();
  texts[k] = texts[k].substr(0, 4) + text.substr(0, width);
  return wait_for_menu(term, texts, k, kDefaultTimeout, colour_of);
}

// Esc in the menu: the program ends cleanly and the file is as the sample
// was made. Both are checked, and each failure reported.
inline ::testing::AssertionResult esc_leaves_file_untouched(PtyTerminal& term,
                                                            const SampleDir& sample) {
  term.send("\x1b");
  const ::testing::AssertionResult ended = ended_cleanly(term);
  const ::testing::AssertionResult file = sample.file_is(sample.bytes);
  if (ended && file) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (!ended) failure << ended.message() << "\n";
  if (!file) failure << file.message();
  return failure;
}

// A quick double tap of Esc: the second 60 ms after the first, well within
// the Esc delay.
inline void double_tap_esc(PtyTerminal& term) {
  using namespace std::chrono_literals;
  term.send("\x1b");
  // Timed rule: the Esc delay (a second Esc within it makes one Esc).
  term.pump_for(60ms);
  term.send("\x1b");
}

}  // namespace tibrask::e2e
