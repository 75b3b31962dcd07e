// Ctrl+C during the search under the title ends tibrask.exe at once, as
// Ctrl+C ends a console program that reads no keys: with the status
// STATUS_CONTROL_C_EXIT, of which the Unix status under wine keeps the low
// byte, nothing printed and the file never written.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/e2e/program.hpp"
#include "tests/e2e/program_under_test.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kControlExitLowByte = 0xC000013A & 0xFF;

TEST(WindowsInterrupt, CtrlCDuringTheSearchEndsTheProgramWithTheControlStatus) {
  TempDir dir;
  const std::string resource = dir.file("elma.res");
  PtyOptions options = program_under_test().options(dir);
  options.capture_stderr = true;
  // 300 reads of 100 ms each keep the search busy for half a minute; Ctrl+C
  // stops it long before.
  make_search_slow(options, dir, 100, 300);
  const std::optional<test::FileStamp> before = test::stamp_of(resource);
  ASSERT_TRUE(before);

  PtyTerminal term(options);
  ASSERT_TRUE(term.wait_for_text(4, 19, "Please wait - checking your elma.res-file...", 30s));
  term.send("k\r");
  term.send("\x03");
  // Ended well within the half minute the search would take.
  const auto status = term.wait_exit(20s);
  ASSERT_TRUE(status) << term.dump();
  EXPECT_FALSE(status->signaled);
  EXPECT_EQ(status->code, kControlExitLowByte) << term.dump();
  EXPECT_FALSE(term.screen_contains("ERROR!")) << term.dump();
  EXPECT_EQ(term.stderr_text(), "");
  EXPECT_TRUE(test::stamp_of(resource) == before) << "written since the start";
}

}  // namespace
}  // namespace tibrask::e2e
