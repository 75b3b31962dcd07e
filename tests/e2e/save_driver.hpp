// Driving the save of the real program: the files a save should leave, the
// failure report with its offer to try again, and the renames handed back
// on standard error. Shared by the tests of both programs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/e2e/menu_driver.hpp"

namespace tibrask::e2e {

// What the program prints on standard error before the renames it could
// not save into elma.res.
inline const std::string kUnsavedHeading =
    "# tibrask: these renames were not saved to elma.res (tibrask --apply takes this list)\n";

// The bytes of a sample file with the fields named renamed.
inline std::vector<std::uint8_t> renamed(const SampleOptions& options,
                                         const std::vector<std::pair<int, std::string>>& names) {
  std::vector<std::uint8_t> bytes = make_sample(options);
  for (const auto& [entry, name] : names) {
    const FieldSpec& field = field_spec(entry);
    const auto first =
        static_cast<std::size_t>(options.marker_position - 1 + kBaseOffset + field.offset);
    for (int i = 0; i < field.width; ++i) {
      bytes[first + static_cast<std::size_t>(i)] =
          i < static_cast<int>(name.size()) ? static_cast<std::uint8_t>(name[i]) : ' ';
    }
  }
  return bytes;
}

// Moves the highlight from item 1 to Done.
inline ::testing::AssertionResult go_to_done(PtyTerminal& term, const MenuTexts& texts,
                                             ColourOf colour_of = foreground_of) {
  auto down = go_down_to(term, texts, 1, 19, colour_of);
  if (!down) return down;
  press(term, VTERM_KEY_RIGHT, 2);
  return wait_for_menu(term, texts, kDone, kDefaultTimeout, colour_of);
}

// Waits for the failure report of a save with message: the message, the
// offer to try again and the closing line.
inline ::testing::AssertionResult wait_for_save_report(PtyTerminal& term,
                                                       const std::string& message) {
  auto shown = term.wait_for([&] { return term.screen_contains(message + " in module QRX"); },
                             "the report \"" + message + "\"");
  if (!shown) return shown;
  return term.wait_for(
      [&] {
        return term.screen_contains("Press R to try the save again.") &&
               term.screen_contains("Hit any key to return to system");
      },
      "the offer and the closing line");
}

// Presses key on the report once its pause is over (a key typed during it
// is dropped): again until the program answers by drawing something.
inline ::testing::AssertionResult answer_report(PtyTerminal& term, const std::string& key) {
  for (int i = 0; i < 10; ++i) {
    term.mark();
    term.send(key);
    if (term.wait_for([&] { return term.bytes_since_mark() > 0; }, "an answer",
                      Milliseconds(700))) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "no answer to " << key << "\n" << term.dump();
}

}  // namespace tibrask::e2e
