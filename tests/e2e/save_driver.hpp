// Driving the save of the real program: the failure report with its offer
// to try again or its note, and the renames handed back on standard error. Shared by
// the tests of both programs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/menu_driver.hpp"

namespace tibrask::e2e {

// What the program prints on standard error before the renames it could
// not save into elma.res.
inline const std::string kUnsavedHeading =
    "# tibrask: these renames were not saved to elma.res (tibrask --apply takes this list)\n";

// The line of the report of a file changed since it was loaded, in place
// of the offer to try again.
inline const std::string kRenamesKeptNote =
    "The renames are kept and printed at the end, to --apply once the file is right.";

// Waits for the failure report of a save with message: the message, the
// offer to try again (for a changed file, the note that the renames are
// kept) and the closing line.
inline ::testing::AssertionResult wait_for_save_report(PtyTerminal& term,
                                                       const std::string& message) {
  auto shown = term.wait_for([&] { return term.screen_contains(message + " in module QRX"); },
                             "the report \"" + message + "\"");
  if (!shown) return shown;
  const std::string note = message == "File changed since it was loaded"
                               ? kRenamesKeptNote
                               : "Press R to try the save again.";
  return term.wait_for(
      [&] {
        return term.screen_contains(note) &&
               term.screen_contains("Hit any key to return to system");
      },
      "the note and the closing line");
}

// Moves from item 1 to Done and saves there; waits for the report of the
// save failing with message.
inline ::testing::AssertionResult save_fails_with(PtyTerminal& term, const MenuTexts& texts,
                                                  const std::string& message,
                                                  ColourOf colour_of = foreground_of) {
  auto done = go_to_done(term, texts, colour_of);
  if (!done) return done;
  term.send("\r");
  return wait_for_save_report(term, message);
}

// Presses key on the report once its pause is over (a key typed during it
// is dropped): again until the program answers by drawing something. The
// program drops the typed input as the pause ends; where the terminal shows
// that (a Unix program, which dropped the keys typed before its menu too),
// the first key waits for it, and a second is needed only for a key that
// came as the program still drained what was left. Elsewhere (wine's
// console) the keys go from the start. Timed rule: the report's pause;
// each try ends as soon as the answer shows.
inline ::testing::AssertionResult answer_report(PtyTerminal& term, const std::string& key) {
  if (term.input_flush_seen()) {
    const std::size_t shown = term.bytes_total();
    auto over = term.wait_for([&] { return term.input_flushed_after(shown); },
                              "the end of the report's pause (the typed input dropped)");
    if (!over) return over;
  }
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
