// The Windows command line split into arguments as the C runtime splits it.
// Plain text rules, tested on every system.
#include "platform/windows/command_line.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tibrask {
namespace {

// Checks how one wide command line breaks into a list of arguments, as a table of cases run
// through a single parameterised test. Each row pairs a raw line with the whole list expected from
// split_command_line, and its name becomes part of the test's name. A new rule is covered by
// adding a row; the test body stays as it is.
struct SplitCase {
  // Must be unique in the table and hold only letters, digits and underscores, since GoogleTest
  // builds a test name from it.
  const char* name;
  const wchar_t* line;
  // The program name comes first, so even an empty line expects one empty string and not an empty
  // list.
  std::vector<std::wstring> arguments;
};

// A case prints as its name.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

// C++ escaping doubles the backslashes here. In three_backslashes_and_a_quote the real text is
// a\\\"b: the first two backslashes give one, the third makes the quote literal, leaving a\"b. In
// doubled_quote_ends_the_quotes the pair after a gives a literal quote and closes the quotes, the
// third quote reopens them and the one after b closes them, so the blank splits off c.
const SplitCase kSplitCases[] = {
    {"program_alone", L"tibrask.exe", {L"tibrask.exe"}},
    {"empty", L"", {L""}},
    {"spaces_separate",
     L"tibrask.exe  --list \t elma.res ",
     {L"tibrask.exe", L"--list", L"elma.res"}},
    {"quoted_program_with_spaces",
     L"\"C:\\Program Files\\tibrask.exe\" x",
     {L"C:\\Program Files\\tibrask.exe", L"x"}},
    {"program_name_keeps_its_backslashes", L"C:\\games\\tibrask.exe", {L"C:\\games\\tibrask.exe"}},
    {"quotes_group", L"t \"My Levels\\elma.res\"", {L"t", L"My Levels\\elma.res"}},
    {"quotes_inside_a_word", L"t a\"b c\"d", {L"t", L"ab cd"}},
    {"empty_quotes_are_an_argument", L"t \"\" x", {L"t", L"", L"x"}},
    {"backslashes_before_no_quote_stay", L"t a\\\\b\\", {L"t", L"a\\\\b\\"}},
    {"even_backslashes_before_a_quote_halve", L"t \"a\\\\\" b", {L"t", L"a\\", L"b"}},
    {"odd_backslashes_before_a_quote_escape_it", L"t a\\\"b", {L"t", L"a\"b"}},
    {"three_backslashes_and_a_quote", L"t a\\\\\\\"b", {L"t", L"a\\\"b"}},
    {"doubled_quote_inside_quotes", L"t \"a\"\"b\"", {L"t", L"a\"b"}},
    {"doubled_quote_ends_the_quotes", L"t \"a\"\"\"b\" c", {L"t", L"a\"b", L"c"}},
    {"trailing_backslash_in_a_quoted_folder",
     L"t \"C:\\My Levels\\\\\"",
     {L"t", L"C:\\My Levels\\"}},
    // A literal quote followed by blanks ends the argument, though quotes
    // are open: the arguments after a quoted folder ending in \ stay whole.
    {"quoted_folder_then_an_option",
     L"t \"C:\\Games\\My Levels\\\" --list",
     {L"t", L"C:\\Games\\My Levels\"", L"--list"}},
    {"quoted_folder_then_options_and_a_file",
     L"t \"My Levels\\\" -n --apply ren.txt",
     {L"t", L"My Levels\"", L"-n", L"--apply", L"ren.txt"}},
    {"quoted_folder_then_a_tab_and_a_quoted_argument",
     L"t \"a b\\\"\t\"c d\" e",
     {L"t", L"a b\"", L"c d", L"e"}},
    {"quoted_folder_then_blanks_before_a_redirection",
     L"t \"My Levels\\\"  ",
     {L"t", L"My Levels\""}},
    {"quoted_folder_at_the_end_keeps_its_quote",
     L"t --list \"My Levels\\\"",
     {L"t", L"--list", L"My Levels\""}},
    {"a_literal_quote_before_no_blank_stays_in_quotes",
     L"t \"a\\\"b c\" d",
     {L"t", L"a\"b c", L"d"}},
    {"unclosed_quote_runs_to_the_end", L"t \"a b", {L"t", L"a b"}},
    {"any_characters",
     L"t \u00DCn\u00EF\\\u263A\U0001F600.res",
     {L"t", L"\u00DCn\u00EF\\\u263A\U0001F600.res"}},
};

class SplitCommandLine : public ::testing::TestWithParam<SplitCase> {};

// Comparing whole vectors also catches a lost empty argument or a wrong order.
TEST_P(SplitCommandLine, GivesTheArgumentsTheRuntimeWould) {
  EXPECT_EQ(split_command_line(GetParam().line), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitCommandLine, ::testing::ValuesIn(kSplitCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tibrask
