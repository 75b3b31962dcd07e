// Terminal strings (OSC, DCS, APC, PM, SOS) typed into the rename line, as a
// terminal sends its replies and reports: each is dropped whole, and only
// the key after it is typed and saved.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/menu_driver.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

// Each string form, each ended as terminals end it, then a letter, typed
// at the prompt of one entry after another; the letters alone are typed
// and saved, and nothing rings.
TEST(Strings, EveryStringFormInTheRenameLineTypesOnlyTheLetterAfterIt) {
  struct Case {
    const char* name;
    std::string string;
    std::string letter;
  };
  const Case kCases[] = {
      {"OSC title ended by BEL", "\x1b]0;TITLE\x07", "a"},
      {"OSC colour reply ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\", "b"},
      {"DCS", "\x1bP1$r0m\x1b\\", "c"},
      {"APC", "\x1b_Gi=1;OK\x1b\\", "d"},
      {"PM", "\x1b^note\x1b\\", "e"},
      {"SOS", "\x1bXtext\x1b\\", "f"},
      {"8-bit OSC ended by 8-bit ST",
       "\xc2\x9d"
       "11;rgb:0000/0000/0000\xc2\x9c",
       "g"},
      {"8-bit OSC ended by BEL",
       "\xc2\x9d"
       "0;TITLE\x07",
       "h"},
      {"8-bit DCS",
       "\xc2\x90"
       "1$r0m\xc2\x9c",
       "i"},
      {"8-bit APC",
       "\xc2\x9f"
       "Gi=1;OK\xc2\x9c",
       "j"},
      {"8-bit PM",
       "\xc2\x9e"
       "note\xc2\x9c",
       "k"},
      {"8-bit SOS",
       "\xc2\x98"
       "text\xc2\x9c",
       "l"},
  };
  SampleDir sample;
  auto term = start_program(sample.dir);
  MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  std::vector<std::pair<int, std::string>> renames;
  int item = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(open_prompt(*term));
    term->send(c.string + c.letter);
    ASSERT_TRUE(prompt_holds(*term, c.letter));
    // Enter is the sentinel: whatever of the string came late would stand
    // in the name before it.
    term->send("\r");
    texts[item] = texts[item].substr(0, 4) + c.letter;
    renames.emplace_back(item, c.letter);
    ASSERT_TRUE(wait_for_menu(*term, texts, item));
    press(*term, VTERM_KEY_DOWN);
    ASSERT_TRUE(wait_for_menu(*term, texts, ++item));
  }
  EXPECT_EQ(term->bell_count(), 0);
  ASSERT_TRUE(go_down_to(*term, texts, item, kDone));
  term->send("\r");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(renamed(sample.options, renames)));
}

// Alt+] begins what could be an OSC; when nothing more comes within the
// Esc delay it was a key, ignored, and letters typed a moment later type.
TEST(Strings, AltBracketThenLettersAMomentLaterTypesTheLetters) {
  SampleDir sample;
  auto term = start_program(sample.dir);
  MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  ASSERT_TRUE(open_prompt(*term));
  term->send("\x1b]");
  // Timed rule: a string's silence (nothing within the Esc delay makes
  // Alt+] a key); the letters come well after it.
  term->pump_for(400ms);
  term->send("xy");
  ASSERT_TRUE(prompt_holds(*term, "xy"));
  term->send("\r");
  texts[1] = texts[1].substr(0, 4) + "xy";
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  ASSERT_TRUE(go_down_to(*term, texts, 1, kDone));
  term->send("\r");
  EXPECT_TRUE(ended_cleanly(*term));
  EXPECT_TRUE(sample.file_is(sample.with_name(1, "xy")));
}

}  // namespace
}  // namespace tibrask::e2e
