// Job control as a shell drives a stopped job from the background: a kill
// (SIGTERM, then SIGCONT) ends it by the signal at once, without its taking
// the terminal again; a SIGCONT alone lets it stop again as soon as it
// would take the terminal, until the shell brings it to the foreground.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Starts the program as a job on a sample, renames entry 1 to "Sky" and
// stops it with stop; the shell has the terminal back.
struct StoppedJob {
  SampleDir sample;
  std::unique_ptr<PtyTerminal> term;
  MenuTexts texts;

  ::testing::AssertionResult start(int stop) {
    PtyOptions options = program_options(sample.dir);
    options.as_job = true;
    options.capture_stderr = true;
    term = std::make_unique<PtyTerminal>(options);
    auto menu = wait_for_menu(*term, texts, 1);
    if (!menu) return menu;
    auto renamed = rename(*term, texts, 1, "Sky");
    if (!renamed) return renamed;
    term->signal(stop);
    const std::optional<int> stopped_by = term->wait_stopped();
    if (stopped_by != stop) {
      return ::testing::AssertionFailure() << "not stopped by the signal\n" << term->dump();
    }
    return ::testing::AssertionSuccess();
  }
};

// kill %1 on a stopped job: SIGTERM, then SIGCONT, with the terminal left
// to the shell. The program ends by SIGTERM within a second, writes
// nothing to the terminal, and prints the rename it did not save. Stopped
// by SIGTSTP it had given the terminal back; by SIGSTOP it could not, and
// leaves it to the shell all the same.
TEST(JobControl, AStoppedJobSentTermAndContEndsByTermWithoutTakingTheTerminal) {
  for (const int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(strsignal(stop));
    StoppedJob job;
    ASSERT_TRUE(job.start(stop));
    PtyTerminal& term = *job.term;
    term.mark();
    const auto sent = Clock::now();
    term.signal(SIGTERM);
    term.signal(SIGCONT);
    const std::optional<ExitStatus> status = term.wait_exit(1s);
    ASSERT_TRUE(status) << "still running a second after the kill\n" << term.dump();
    EXPECT_LT(Clock::now() - sent, 1s);
    EXPECT_TRUE(status->signaled && status->signal == SIGTERM) << describe(status);
    EXPECT_EQ(term.output_since_mark(), "") << escape_bytes(term.output_since_mark());
    if (stop == SIGTSTP) {
      EXPECT_TRUE(gave_terminal_back(term));
    }
    EXPECT_NE(term.stderr_text().find("\n01. Sky\n"), std::string::npos)
        << escape_bytes(term.stderr_text());
    EXPECT_TRUE(job.sample.file_is(job.sample.bytes));
  }
}

// bg on a stopped job: continued in the background with nothing to act
// on, the program stops again (by SIGTTOU or SIGTTIN) when it would take
// the terminal, and stays stopped without spending processor time; fg then
// brings the menu back with the rename, and the keys act.
TEST(JobControl, ContinuedInTheBackgroundItStopsAgainUntilBroughtToTheForeground) {
  StoppedJob job;
  ASSERT_TRUE(job.start(SIGTSTP));
  PtyTerminal& term = *job.term;
  term.mark();
  term.signal(SIGCONT);
  const std::optional<int> stopped_by = term.wait_stopped(1s);
  ASSERT_TRUE(stopped_by.has_value()) << "did not stop again in the background\n" << term.dump();
  EXPECT_TRUE(*stopped_by == SIGTTOU || *stopped_by == SIGTTIN) << strsignal(*stopped_by);
  const std::optional<test::ProcessState> before = test::process_state(term.pid());
  ASSERT_TRUE(before.has_value());
  // Timed rule: stopped, it spends no processor time over a while.
  term.pump_for(300ms);
  const std::optional<test::ProcessState> after = test::process_state(term.pid());
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->state, 'T');
  EXPECT_EQ(after->ticks, before->ticks);
  EXPECT_FALSE(term.alt_screen()) << "took the terminal from the background";

  term.continue_job();
  ASSERT_TRUE(wait_for_menu(term, job.texts, 1));
  EXPECT_TRUE(term.alt_screen());
  press(term, VTERM_KEY_DOWN);
  ASSERT_TRUE(wait_for_menu(term, job.texts, 2));
  term.send("\x1b");
  EXPECT_TRUE(ended_cleanly(term));
  EXPECT_TRUE(job.sample.file_is(job.sample.bytes));
}

}  // namespace
}  // namespace tibrask::e2e
