// A terminal type the system does not know: the program says which, in the
// printable form messages give outside text, and ends with status 1.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/program.hpp"

namespace tibrask::e2e {
namespace {

TEST(UnknownTerminal, TheMessageNamesTheTerminalType) {
  struct Case {
    const char* name;
    std::optional<std::string> term;
    std::string message;
  };
  const Case kCases[] = {
      {"an unknown name", "nonexistent-term",
       "tibrask: the terminal type 'nonexistent-term' is not known (set TERM)\n"},
      {"a name with a control byte and a byte that is not UTF-8", "bad\x1b[2Jterm\xff",
       "tibrask: the terminal type 'bad\\x1B[2Jterm\\xFF' is not known (set TERM)\n"},
      {"TERM empty", "", "tibrask: the terminal type is not known (set TERM)\n"},
      {"TERM unset", std::nullopt, "tibrask: the terminal type is not known (set TERM)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PtyOptions options = program_options(dir);
    options.term = c.term;
    options.capture_stderr = true;
    PtyTerminal term(options);
    EXPECT_TRUE(refused_to_start(term));
    EXPECT_EQ(term.stderr_text(), c.message);
  }
}

}  // namespace
}  // namespace tibrask::e2e
