// What must not be lost: a search that a signal can stop, a file-size limit
// during the save, and a file that changed on disk between the load and
// Done. (Every other signal: signals_test.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kTitleWait = "Please wait - checking your elma.res-file...";

// A search through an endless file stops at once on a signal.
TEST(Reliability, ASignalStopsASearchThatWouldNeverEnd) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    fs::create_symlink("/dev/zero", dir.file("elma.res"));
    auto term = start_program(dir);
    ASSERT_TRUE(term->wait_for_text(4, 19, kTitleWait));
    term->pump_for(100ms);  // well into the search
    ASSERT_TRUE(term->running());
    const auto sent = Clock::now();
    term->signal(sig);
    EXPECT_TRUE(ended_by_signal(*term, sig, 2000ms));
    // Far less in practice; the bound only keeps a loaded machine from failing.
    EXPECT_LT(Clock::now() - sent, 1000ms);
  }
}

// Under a file-size limit the save reports "Disk full" instead of the
// program being killed halfway with the terminal left raw, and the file is
// left as it was.
TEST(Reliability, AFileSizeLimitDuringTheSaveIsReportedAsDiskFull) {
  TempDir dir;
  // The table runs past the end of this file, so the save must grow it past
  // the limit of 733 KiB (750592 bytes).
  write_sample(dir.file("elma.res"), SampleOptions{.marker_position = 750001, .size = 750300});
  const auto before = read_file_bytes(dir.file("elma.res"));
  PtyOptions options = program_options(dir);
  options.argv = {"/bin/bash", "-c", std::string("ulimit -f 733; exec ") + kProgram};
  PtyTerminal term(options);
  ASSERT_TRUE(term.wait_for([&] { return term.screen_contains("01. Warm Up"); }, "the menu"));
  press(term, VTERM_KEY_RIGHT, 2);
  press(term, VTERM_KEY_DOWN, 17);
  ASSERT_TRUE(term.wait_for([&] { return term.cell(20, 63).foreground == 15; }, "Done lit"));
  term.send("\r");
  ASSERT_TRUE(term.wait_for([&] { return term.screen_contains("Disk full in module QRX"); },
                            "the Disk full report"));
  ASSERT_TRUE(term.wait_for_text(5, 1, "Hit any key to return to system"));
  EXPECT_TRUE(keep_pressing_until_the_end(term));
  EXPECT_EQ(read_file_bytes(dir.file("elma.res")), before);
}

// Done into a file that is no longer the one loaded writes nothing, creates
// nothing, and says so through the failure report.
TEST(Reliability, DoneIntoAFileThatChangedWritesNothing) {
  struct Case {
    const char* name;
    // Changes the file after the load; returns what it must then hold
    // (nothing: it must not exist).
    std::optional<std::vector<std::uint8_t>> (*change)(const SampleDir&);
  };
  const Case kCases[] = {
      {"replaced by a file with its table elsewhere",
       [](const SampleDir& s) -> std::optional<std::vector<std::uint8_t>> {
         const std::string other = s.dir.file("new.res");
         write_sample(other, SampleOptions{.marker_position = 900001, .seed = 7});
         fs::rename(other, s.dir.file("elma.res"));
         return read_file_bytes(s.dir.file("elma.res"));
       }},
      {"cut short before the marker",
       [](const SampleDir& s) -> std::optional<std::vector<std::uint8_t>> {
         fs::resize_file(s.dir.file("elma.res"), 700000);
         return read_file_bytes(s.dir.file("elma.res"));
       }},
      {"deleted",
       [](const SampleDir& s) -> std::optional<std::vector<std::uint8_t>> {
         fs::remove(s.dir.file("elma.res"));
         return std::nullopt;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SampleDir sample;
    auto term = start_program(sample.dir);
    MenuTexts texts;
    ASSERT_TRUE(wait_for_menu(*term, texts, 1));
    ASSERT_TRUE(rename(*term, texts, 1, "Renamed"));
    const auto expected = c.change(sample);
    ASSERT_TRUE(go_down_to(*term, texts, 1, 19));
    press(*term, VTERM_KEY_RIGHT);
    ASSERT_TRUE(wait_for_menu(*term, texts, 38));
    press(*term, VTERM_KEY_RIGHT);
    ASSERT_TRUE(wait_for_menu(*term, texts, kDone));
    term->send("\r");
    ASSERT_TRUE(term->wait_for(
        [&] { return term->screen_contains("File changed since it was loaded in module QRX"); },
        "the report"));
    EXPECT_TRUE(keep_pressing_until_the_end(*term));
    if (expected) {
      EXPECT_EQ(read_file_bytes(sample.dir.file("elma.res")), expected);
    } else {
      EXPECT_FALSE(fs::exists(sample.dir.file("elma.res")));
    }
  }
}

}  // namespace
}  // namespace tibrask::e2e
