// Where a list typed on a Windows console ends: at Ctrl+Z alone on its line,
// once Enter follows it.
#include "platform/windows/typed_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tibrask {
namespace {

TEST(TypedTextEnd, CtrlZAloneOnALineThenEnterEndsTheText) {
  constexpr std::size_t kNotYet = std::wstring_view::npos;
  struct Case {
    const wchar_t* typed;
    std::size_t end;
  };
  const Case kCases[] = {
      {L"07. Sky\r\n\x1A\r\n", 9},
      {L"07. Sky\r\n08. Tag\r\n\x1A\r\nlater\r\n", 18},  // what follows is not read
      {L"\x1A\r\n", 0},                                  // an empty list
      {L"07. Sky\n\x1A\n", 8},
      {L"07. Sky\r\n\x1A", kNotYet},  // Enter not yet pressed
      {L"07. Sky\r\n", kNotYet},
      {L"07. Sky\x1A\r\n", kNotYet},  // not on a line of its own
      {L"07. Sky\r\n\x1A\x1A\r\n", kNotYet},
      {L"07. Sky\r\n \x1A\r\n", kNotYet},
      {L"", kNotYet},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(typed_text_end(c.typed), c.end) << testing::PrintToString(std::wstring(c.typed));
  }
}

}  // namespace
}  // namespace tibrask
