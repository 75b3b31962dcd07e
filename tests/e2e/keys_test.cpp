// Keys as terminals and links really deliver them, in the menu and the
// rename prompt: the keypad in application mode, arrows whose bytes arrive
// apart, Alt with a key, unknown sequences, other terminals' own forms, a
// lone Esc and a double tap of it, and typed glyphs of control bytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/key_decoder.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/support/side_by_side.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Longer than the Esc delay: whatever is pending has been settled by then.
// Only keys whose effect is the delay itself wait for it; every other step
// waits for what it expects, or for a sentinel key after it.
constexpr Milliseconds kSettled = kEscapeDelay + 150ms;

// Bytes a terminal sends for one key, and the key's name.
struct Sequence {
  const char* name;
  std::string bytes;
};

// The renames a test has made: entry and the line typed for it. The file
// should end as the sample with these names (renamed()).
using Renames = std::vector<std::pair<int, std::string>>;

// The name a typed line gives entry k: cut to its field's width.
std::string cut_to_field(int k, const std::string& text) {
  return text.substr(0, kDefaultNames[static_cast<std::size_t>(k - 1)].size());
}

// Moves the highlight from item to the next one.
::testing::AssertionResult next_item(PtyTerminal& term, const MenuTexts& texts, int& item) {
  press(term, VTERM_KEY_DOWN);
  return wait_for_menu(term, texts, ++item);
}

// Ends the prompt on item, which holds line, with enter: the menu comes back
// with the item renamed; the rename is noted and the highlight moves on.
::testing::AssertionResult accept_and_move_on(PtyTerminal& term, MenuTexts& texts, Renames& renames,
                                              int& item, const std::string& line,
                                              const std::string& enter = "\r") {
  term.send(enter);
  texts[item] = texts[item].substr(0, 4) + cut_to_field(item, line);
  renames.emplace_back(item, line);
  auto menu = wait_for_menu(term, texts, item);
  if (!menu) return menu;
  return next_item(term, texts, item);
}

// Moves the highlight from item to Done and presses enter there: the
// program saves and ends cleanly.
::testing::AssertionResult save_from(PtyTerminal& term, const MenuTexts& texts, int item,
                                     const std::string& enter = "\r") {
  auto done = go_down_to(term, texts, item, kDone);
  if (!done) return done;
  term.send(enter);
  return ended_cleanly(term);
}

// On the menu with item 1 highlighted: opens the prompt, types "abc" and
// sends esc, which must erase the line and leave the prompt open; then
// names the item "d" and waits for the menu to settle.
::testing::AssertionResult esc_erases_the_line(PtyTerminal& term, MenuTexts& texts,
                                               const std::function<void()>& esc) {
  term.send("\r");
  if (auto prompt = prompt_holds(term, ""); !prompt) return prompt;
  term.send("abc");
  if (auto typed = prompt_holds(term, "abc"); !typed) return typed;
  esc();
  if (auto erased = prompt_holds(term, ""); !erased) return erased << " (Esc did not erase)";
  term.send("d\r");
  texts[1] = "01. d";
  return wait_for_menu(term, texts, 1);
}

// Under tmux and screen the keypad is in application mode: keypad Enter is
// ESC O M and the digits and operators are ESC O and a letter. Each acts as
// its main key: Enter opens and ends the prompt and saves on Done, and the
// others type their characters, with nothing of the sequence left over.
TEST(Keys, ApplicationKeypadKeysActAsTheMainKeys) {
  struct Case {
    const char* name;
    std::string typed;
    std::string line;
  };
  const Case kCases[] = {
      {"KP0, KP5 and KP/", "\x1bOp\x1bOu\x1bOo", "05/"},
      {"the other digits", "\x1bOq\x1bOr\x1bOs\x1bOt\x1bOv\x1bOw\x1bOx\x1bOy", "12346789"},
      {"the operators and KP=", "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOX", "*+,-.="},
      {"keypad keys between letters", "a\x1bOpb\x1bOu", "a0b5"},
  };
  // tmux's description has no keypad Enter; xterm's has one.
  for (const char* type : {"tmux-256color", "xterm-256color"}) {
    SCOPED_TRACE(std::string("TERM=") + type);
    SampleDir sample;
    PtyOptions options = program_options(sample.dir);
    options.term = type;
    PtyTerminal term(options);
    MenuTexts texts;
    Renames renames;
    ASSERT_TRUE(wait_for_menu(term, texts, 1));
    int item = 1;
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      term.send("\x1bOM");
      ASSERT_TRUE(prompt_holds(term, ""));
      term.send(c.typed);
      ASSERT_TRUE(prompt_holds(term, c.line));
      ASSERT_TRUE(accept_and_move_on(term, texts, renames, item, c.line, "\x1bOM"));
    }
    EXPECT_TRUE(save_from(term, texts, item, "\x1bOM"));
    EXPECT_TRUE(sample.file_is(renamed(sample.options, renames)));
  }
}

// A remote link can deliver the bytes of one arrow apart; as long as each
// follows the one before within the Esc delay, they are still the arrow.
TEST(Keys, AnArrowWhoseBytesArriveApartStillMoves) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    Milliseconds gap;
  };
  const Case kCases[] = {
      {"[B 30 ms after ESC", {"\x1b", "[B"}, 30ms},
      {"OB 30 ms after ESC", {"\x1b", "OB"}, 30ms},
      {"[B 80 ms after ESC", {"\x1b", "[B"}, 80ms},
      {"OB 80 ms after ESC", {"\x1b", "OB"}, 80ms},
      {"every byte 80 ms apart", {"\x1b", "[", "B"}, 80ms},
      {"Ctrl+Down, 30 ms between its pieces", {"\x1b", "[1;", "5B"}, 30ms},
  };
  SampleDir sample;
  auto term = start_program(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  int item = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      // Timed rule: the Esc delay (pieces within it are still one key).
      if (i > 0) term->pump_for(c.gap);
      term->send(c.pieces[i]);
    }
    // An Esc taken alone would end the menu: the next case, and the
    // sentinel after the last, would then fail.
    ASSERT_TRUE(wait_for_menu(*term, texts, ++item));
  }
  ASSERT_TRUE(menu_still_on(*term, texts, item));
  EXPECT_TRUE(esc_leaves_file_untouched(*term, sample));
}

// Keys the console does not have arrive as Alt with a key, or as sequences
// it does not know: in the menu they neither end it nor move the highlight,
// and in the prompt nothing of them is typed. (Which byte streams decode to
// nothing is the key decoder's own test; here one of each kind goes through
// the program's menu and prompt.)
TEST(Keys, AltKeysAndUnknownSequencesDoNothing) {
  struct Case {
    const char* name;
    std::string bytes;
    // Whether the sequence stays unfinished until the Esc delay settles it.
    bool settles_after_the_delay;
  };
  const Case kCases[] = {
      {"Alt+x", "\x1bx", false},
      {"Alt+Enter", "\x1b\r", false},
      {"Alt+[", "\x1b[", true},
      {"Alt+O", "\x1bO", true},
      {"a mouse report", "\x1b[<0;12;5M", false},
  };
  // The menu's cases and the prompt's, each in a program of its own, side
  // by side: each program takes its cases one after another.
  const auto run = [&](bool in_the_prompt) {
    SampleDir sample;
    auto term = start_program(sample.dir);
    MenuTexts texts;
    ASSERT_TRUE(wait_for_menu(*term, texts, 1));
    press(*term, VTERM_KEY_DOWN);
    ASSERT_TRUE(wait_for_menu(*term, texts, 2));
    if (!in_the_prompt) {
      for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("menu: ") + c.name);
        term->send(c.bytes);
        // Timed rule: the Esc delay settles an unfinished sequence.
        if (c.settles_after_the_delay) term->pump_for(kSettled);
        ASSERT_TRUE(menu_still_on(*term, texts, 2));
      }
      EXPECT_TRUE(esc_leaves_file_untouched(*term, sample));
      return;
    }
    term->send("\r");
    ASSERT_TRUE(prompt_holds(*term, ""));
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string("prompt: ") + c.name);
      term->send("a");
      term->send(c.bytes);
      // Timed rule: the Esc delay settles an unfinished sequence; "b" right
      // after it would end the sequence instead.
      if (c.settles_after_the_delay) term->pump_for(kSettled);
      term->send("b");
      ASSERT_TRUE(prompt_holds(*term, "ab"));
      term->send("\b\b");
      ASSERT_TRUE(prompt_holds(*term, ""));
    }
    term->send("Kept\r");
    texts[2] = "02. Kept";
    ASSERT_TRUE(wait_for_menu(*term, texts, 2));
    EXPECT_TRUE(save_from(*term, texts, 2));
    EXPECT_TRUE(sample.file_is(sample.with_name(2, "Kept")));
  };
  const bool kInThePrompt[] = {false, true};
  test::side_by_side(kInThePrompt, run);
}

// A lone Esc acts once the delay has shown that nothing follows it: it ends
// the menu with the file untouched, and in the prompt it erases the line.
// The time from the byte to the end is recorded as esc_to_end_ms; it cannot
// be shorter than the delay.
TEST(Keys, ALoneEscActsAfterTheEscapeDelay) {
  SampleDir sample;
  auto term = start_program(sample.dir);
  MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  ASSERT_TRUE(esc_erases_the_line(*term, texts, [&] { term->send("\x1b"); }));

  const Clock::time_point sent = Clock::now();
  term->send("\x1b");
  const auto status = term->wait_exit();
  const auto elapsed = std::chrono::duration_cast<Milliseconds>(Clock::now() - sent);
  ::testing::Test::RecordProperty("esc_to_end_ms", static_cast<int>(elapsed.count()));
  ASSERT_TRUE(status.has_value()) << "Esc did not end the menu\n" << term->dump();
  EXPECT_GE(elapsed, kEscapeDelay);
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

// Other terminals send keys in forms of their own: xterm's Ctrl+F1 as SS3
// with a parameter, rxvt's modified keys ending in '$', '^' or '@', an X10
// mouse report with three raw bytes after it, and a DEL inside a sequence.
// Between two letters in the prompt each leaves the line as the two letters:
// nothing of it is typed, deleted or swallowed. The bytes arrive in one
// read, then one byte per read.
TEST(Keys, OtherTerminalsSequencesLeaveTheLineAsTyped) {
  const Sequence kCases[] = {
      {"Ctrl+F1 as ESC O 5 P", "\x1bO5P"},
      {"Ctrl+F1 as ESC O 1;5 P", "\x1bO1;5P"},
      {"rxvt's Shift+F11", "\x1b[23$"},
      {"rxvt's Ctrl+F1", "\x1b[11^"},
      {"rxvt's Ctrl+Shift+Ins", "\x1b[2@"},
      {"an X10 mouse click", "\x1b[M !!"},
      {"an X10 mouse report with DEL bytes", "\x1b[M#\x7f\x7f"},
      {"DEL inside CSI",
       "\x1b[2\x7f"
       "3~"},
      {"DEL inside SS3",
       "\x1bO\x7f"
       "P"},
  };
  SampleDir sample;
  auto term = start_program(sample.dir);
  MenuTexts texts;
  Renames renames;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  int item = 1;
  for (const bool bytewise : {false, true}) {
    for (const Sequence& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (bytewise ? ", one byte per read" : ", in one read"));
      term->send("\r");
      ASSERT_TRUE(prompt_holds(*term, ""));
      const std::string typed = "A" + c.bytes + "B";
      if (bytewise) {
        for (const char b : typed) {
          term->send(std::string(1, b));
          // Each byte is read before the next is typed: a read of its own.
          ASSERT_TRUE(term->wait_for([&] { return term->unread_input() == 0; },
                                     "the program to read the byte"));
        }
      } else {
        term->send(typed);
      }
      ASSERT_TRUE(prompt_holds(*term, "AB"));
      ASSERT_TRUE(accept_and_move_on(*term, texts, renames, item, "AB"));
    }
  }
  EXPECT_TRUE(save_from(*term, texts, item));
  EXPECT_TRUE(sample.file_is(renamed(sample.options, renames)));
}

// rxvt sends Shift+arrow as ESC [ and a lower-case letter, Ctrl+arrow as
// ESC O and one: they move the highlight as the plain arrows do.
TEST(Keys, RxvtModifiedArrowsMoveTheHighlight) {
  struct Case {
    const char* name;
    std::string bytes;
    int item;
  };
  const Case kCases[] = {
      {"Shift+Down", "\x1b[b", 2},  {"Ctrl+Down", "\x1bOb", 3},  {"Shift+Right", "\x1b[c", 22},
      {"Ctrl+Left", "\x1bOd", 3},   {"Shift+Up", "\x1b[a", 2},   {"Ctrl+Up", "\x1bOa", 1},
      {"Ctrl+Right", "\x1bOc", 20}, {"Shift+Left", "\x1b[d", 1},
  };
  SampleDir sample;
  auto term = start_program(sample.dir);
  const MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    term->send(c.bytes);
    ASSERT_TRUE(wait_for_menu(*term, texts, c.item));
  }
  EXPECT_TRUE(esc_leaves_file_untouched(*term, sample));
}

// A quick double tap of Esc, the second 60 ms after the first, is one Esc:
// in the prompt it erases the line, and in the menu it ends the program
// with the file untouched.
TEST(Keys, EscTwiceInQuickSuccessionActsAsEsc) {
  SampleDir sample;
  auto term = start_program(sample.dir);
  MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  ASSERT_TRUE(esc_erases_the_line(*term, texts, [&] { double_tap_esc(*term); }));

  double_tap_esc(*term);
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

// The glyphs of control bytes cannot be typed: each rings the bell and acts
// as nothing. ♥ is no Ctrl+C (which would break the prompt), ← no Esc
// (which would end the menu or erase the line), ♪ no Enter (which would
// accept the line or save on Done), ◘ no Backspace, ⌂ no DEL.
TEST(Keys, TypedGlyphsOfControlBytesRingAndDoNotAct) {
  struct Case {
    const char* name;
    std::string glyph;
  };
  const Case kCases[] = {
      {"heart", "\u2665"},          {"left arrow", "\u2190"}, {"note", "\u266A"},
      {"inverse bullet", "\u25D8"}, {"house", "\u2302"},
  };
  SampleDir sample;
  auto term = start_program(sample.dir);
  MenuTexts texts;
  Renames renames;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  int item = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int bells = term->bell_count();
    term->send(c.glyph);
    ASSERT_TRUE(
        term->wait_for([&] { return term->bell_count() == bells + 1; }, "the bell in the menu"));
    // Timed rule: ← taken as Esc would end the menu only after the Esc
    // delay, and a sentinel key right after it would make it Alt+key.
    if (c.glyph == "\u2190") term->pump_for(kSettled);
    ASSERT_TRUE(menu_still_on(*term, texts, item));

    term->send("\r");
    ASSERT_TRUE(prompt_holds(*term, ""));
    term->send("a");
    ASSERT_TRUE(prompt_holds(*term, "a"));
    bells = term->bell_count();
    term->send(c.glyph);
    ASSERT_TRUE(
        term->wait_for([&] { return term->bell_count() == bells + 1; }, "the bell in the prompt"));
    term->send("b");
    ASSERT_TRUE(prompt_holds(*term, "ab"));
    ASSERT_TRUE(accept_and_move_on(*term, texts, renames, item, "ab"));
  }
  ASSERT_TRUE(go_down_to(*term, texts, item, kDone));
  const int bells = term->bell_count();
  term->send("\u266A");
  ASSERT_TRUE(term->wait_for([&] { return term->bell_count() == bells + 1; }, "the bell on Done"));
  ASSERT_TRUE(menu_still_on(*term, texts, kDone)) << "a typed note saved and ended";
  EXPECT_TRUE(sample.file_is(sample.bytes));
  term->send("\r");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(renamed(sample.options, renames)));
}

}  // namespace
}  // namespace tibrask::e2e
