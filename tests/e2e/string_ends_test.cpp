// Where a terminal string ends: however long it is, nothing of it is typed
// and no byte inside it is Enter; and where the input is not UTF-8 (a
// locale of its own, the C locale) its raw 8-bit forms are strings too.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.hpp"
#include "tests/e2e/latin1_locale.hpp"
#include "tests/e2e/locale_typing.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/support/side_by_side.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

// An OSC of 64 KiB whose body is letters with a CR after every 1,000 and
// no end: the end is added by each case.
std::string long_osc() {
  std::string osc = "\x1b]0;";
  while (osc.size() < 64 * 1024) osc += std::string(1000, 'y') + "\r";
  return osc;
}

// Types bytes a piece at a time, each once the program has read the one
// before, so that a program that ended part-way (a CR taken as Enter) is a
// failure instead of a terminal whose queue never empties.
::testing::AssertionResult send_while_running(PtyTerminal& term, const std::string& bytes) {
  constexpr std::size_t kPiece = 1024;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    term.send(std::string_view(bytes).substr(at, kPiece));
    const bool read = term.running() &&
                      term.wait_for([&] { return term.unread_input() == 0 || !term.running(); },
                                    "the program to read what was typed");
    if (!read || !term.running()) {
      return ::testing::AssertionFailure() << "the program ended or stopped reading after "
                                           << at + kPiece << " of " << bytes.size() << " bytes\n"
                                           << term.dump();
    }
  }
  return ::testing::AssertionSuccess();
}

// How a long string ends: with a terminator sent after it, or with the Esc
// delay's silence.
struct LongStringEnd {
  const char* name;
  std::string terminator;  // empty: silence ends it
};
const LongStringEnd kEnds[] = {
    {"ended by BEL", "\x07"},
    {"ended by ST", "\x1b\\"},
    {"ended by silence", ""},
};

// Types before, then the long string and its end; without a terminator
// lets the Esc delay pass.
::testing::AssertionResult send_long_string(PtyTerminal& term, const std::string& before,
                                            const LongStringEnd& end) {
  ::testing::AssertionResult sent = send_while_running(term, before + long_osc() + end.terminator);
  // Timed rule: a string without a terminator ends by the Esc delay's silence.
  if (sent && end.terminator.empty()) term.pump_for(kEscapeDelay + 100ms);
  return sent;
}

// A 64 KiB OSC with CRs inside, typed with the highlight on Done: no CR in
// it is Enter, so nothing is saved; the arrow after it moves the highlight.
TEST(StringEnds, ALongStringOnDoneSavesNothing) {
  // Each end has a folder and a program of its own: side by side.
  test::side_by_side(kEnds, [](const LongStringEnd& end) {
    SCOPED_TRACE(end.name);
    SampleDir sample;
    auto term = start_program(sample.dir);
    MenuTexts texts;
    ASSERT_TRUE(wait_for_menu(*term, texts, 1));
    ASSERT_TRUE(go_to_done(*term, texts));
    ASSERT_TRUE(send_long_string(*term, "", end));
    press(*term, VTERM_KEY_UP);
    ASSERT_TRUE(wait_for_menu(*term, texts, 55));
    EXPECT_TRUE(term->running());
    EXPECT_TRUE(sample.file_is(sample.bytes));
    EXPECT_EQ(term->bell_count(), 0);
    EXPECT_TRUE(esc_leaves_file_untouched(*term, sample));
  });
}

// The same string typed between two letters in the rename line: the letters
// alone are typed and saved, and nothing rings.
TEST(StringEnds, ALongStringInTheRenameLineTypesNothing) {
  // Each end has a folder and a program of its own: side by side.
  test::side_by_side(kEnds, [](const LongStringEnd& end) {
    SCOPED_TRACE(end.name);
    SampleDir sample;
    auto term = start_program(sample.dir);
    MenuTexts texts;
    ASSERT_TRUE(wait_for_menu(*term, texts, 1));
    ASSERT_TRUE(open_prompt(*term));
    ASSERT_TRUE(send_long_string(*term, "A", end));
    term->send("B");
    ASSERT_TRUE(prompt_holds(*term, "AB"));
    term->send("\r");
    texts[1] = "01. AB";
    ASSERT_TRUE(wait_for_menu(*term, texts, 1));
    ASSERT_TRUE(go_to_done(*term, texts));
    term->send("\r");
    EXPECT_TRUE(ended_cleanly(*term));
    EXPECT_EQ(term->bell_count(), 0);
    EXPECT_TRUE(sample.file_is(sample.with_name(1, "AB")));
  });
}

// The raw 8-bit OSC, DCS and APC, ended by the 8-bit ST or ESC \ (a CR
// inside one), typed between letters at the prompt: only the letters are
// saved, and nothing rings.
const LocaleCase kEightBitStrings = {"8-bit OSC, DCS and APC",
                                     "A\x9d"
                                     "0;title\x9c"
                                     "B\x90"
                                     "1$r0m\x9c"
                                     "C\x9f"
                                     "Gi=1;OK\x9c"
                                     "D\x9d"
                                     "0;\r\x1b\\"
                                     "E",
                                     "ABCDE"};

TEST(StringEnds, EightBitStringsInALocaleOfItsOwnAreDropped) {
  const Latin1Locale latin1;
  if (!latin1.made()) GTEST_SKIP() << latin1.problem();
  expect_saved(Latin1Locale::kName, {latin1.locpath()}, {kEightBitStrings});
}

TEST(StringEnds, RawEightBitStringsInTheCLocaleAreDropped) {
  expect_saved("C", {}, {kEightBitStrings});
  expect_saved("POSIX", {}, {kEightBitStrings});
}

}  // namespace
}  // namespace tibrask::e2e
