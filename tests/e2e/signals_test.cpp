// Signals on the Unix program: every signal whose default would end it ends
// it by that signal with the terminal given back; job control, with the
// program run as a job of its own: stopped, resized while stopped and
// continued; --list, which keeps the signals' defaults, into a closed
// pipe; and a search through an endless file, stopped at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "table/sample.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/side_by_side.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

// The screen the program shows when the signal comes.
enum class Showing { kMenu, kPrompt, kErrorScreen };

// The folder as the program found it: elma.res with bytes, or for the
// error screen (no elma.res) empty.
::testing::AssertionResult holds_as_before(const TempDir& dir, Showing showing,
                                           const std::vector<std::uint8_t>& bytes) {
  if (showing == Showing::kErrorScreen) {
    if (std::filesystem::is_empty(dir.path())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a file was made in the empty folder";
  }
  if (read_file_bytes(dir.file("elma.res")) == bytes) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "elma.res changed";
}

// Brings the program in term to showing: the menu on its first item, the
// prompt of entry 1 holding "ab", or the error screen.
::testing::AssertionResult reach(PtyTerminal& term, Showing showing) {
  if (showing == Showing::kErrorScreen) return wait_for_error_screen(term);
  const MenuTexts texts;
  auto menu = wait_for_menu(term, texts, 1);
  if (!menu || showing == Showing::kMenu) return menu;
  term.send("\rab");
  return term.wait_for_text(22, 3, kPromptText + "ab");
}

// Each signal whose default action ends the program ends it by that signal,
// and the terminal is given back first, whatever the screen. The signals
// sent to end it are acted on at the next key read; the faults at once,
// with the bytes worked out beforehand. Under the sanitizers their own
// handler takes over the three faults they watch after the restore, and
// ends the program with its report and a failure status instead.
TEST(Signals, EachEndingSignalEndsTheProgramByItAndGivesTheTerminalBack) {
  struct Case {
    int sig;
    Showing showing;
    bool sanitizer_reports = false;
  };
  const Case kCases[] = {
      // Sent to end the program; those beyond POSIX where the system has
      // them, as the program catches them.
      {SIGINT, Showing::kMenu},
      {SIGTERM, Showing::kErrorScreen},
      {SIGHUP, Showing::kErrorScreen},
      {SIGQUIT, Showing::kMenu},
      {SIGUSR1, Showing::kPrompt},
      {SIGUSR2, Showing::kMenu},
      {SIGPIPE, Showing::kMenu},
      {SIGALRM, Showing::kMenu},
      {SIGVTALRM, Showing::kErrorScreen},
      {SIGPROF, Showing::kMenu},
      {SIGXCPU, Showing::kPrompt},
#ifdef SIGPOLL
      {SIGPOLL, Showing::kMenu},
#endif
#ifdef SIGPWR
      {SIGPWR, Showing::kMenu},
#endif
#ifdef SIGSTKFLT
      {SIGSTKFLT, Showing::kMenu},
#endif
#ifdef SIGRTMIN
      {SIGRTMIN, Showing::kMenu},
      {SIGRTMAX, Showing::kPrompt},
#endif
      // Faults.
      {SIGSEGV, Showing::kMenu, true},
      {SIGBUS, Showing::kMenu, true},
      {SIGFPE, Showing::kPrompt, true},
      {SIGILL, Showing::kMenu},
      {SIGABRT, Showing::kMenu},
      {SIGTRAP, Showing::kPrompt},
      {SIGSYS, Showing::kErrorScreen},
  };
  // strsignal's text is taken here: it may share a buffer between threads.
  std::vector<std::string> names;
  for (const Case& c : kCases) names.push_back(strsignal(c.sig));
  // Each case runs a program of its own: side by side.
  test::side_by_side(kCases, [&](const Case& c) {
    SCOPED_TRACE(names[static_cast<std::size_t>(&c - kCases)] + " (" + std::to_string(c.sig) + ")");
    TempDir dir;
    std::vector<std::uint8_t> bytes;
    if (c.showing != Showing::kErrorScreen) {
      write_sample(dir.file("elma.res"), SampleOptions{});
      bytes = make_sample(SampleOptions{});
    }
    auto term = start_program(dir);
    ASSERT_TRUE(reach(*term, c.showing));
    ASSERT_TRUE(term->alt_screen());
    term->signal(c.sig);
#ifdef TIBRASK_SANITIZED
    if (c.sanitizer_reports) {
      const auto status = term->wait_exit();
      ASSERT_TRUE(status) << term->dump();
      EXPECT_TRUE(status->signaled || status->code != 0) << describe(status);
      EXPECT_TRUE(gave_terminal_back(*term));
      EXPECT_TRUE(holds_as_before(dir, c.showing, bytes));
      return;
    }
#endif
    EXPECT_TRUE(ended_by_signal(*term, c.sig));
    EXPECT_TRUE(holds_as_before(dir, c.showing, bytes));
  });
}

// A terminal size, in rows and columns.
struct Size {
  int rows;
  int columns;
};
constexpr Size kFull{25, 80};
constexpr Size kSmall{20, 60};

// True for a size that shows the notice.
bool is_small(Size size) { return size.rows < kFull.rows || size.columns < kFull.columns; }

// The first line of the notice for a terminal of that size.
std::string notice_line(Size size) {
  return "Tibrask: enlarge the terminal to 80 × 25 (it is " + std::to_string(size.columns) + " × " +
         std::to_string(size.rows) + ")";
}

// Run as a job, stopped, resized while stopped and continued, the program
// takes the terminal at the size it has now and draws the screen afresh:
// the notice where it is too small, else the menu or the prompt with its
// line and cursor, with nothing of what the shell wrote meanwhile; and the
// keys act. Stopped by SIGTSTP it gives the terminal back while stopped;
// by SIGSTOP it cannot, and only the redraw counts.
TEST(JobControl, StoppedResizedAndContinuedTheProgramRedrawsAtTheNewSize) {
  struct Case {
    const char* name;
    int stop;
    Size before;
    Size after;
    Showing showing;  // the menu or the prompt, behind the notice if any
  };
  const Case kCases[] = {
      {"menu, shrunk while stopped", SIGTSTP, kFull, kSmall, Showing::kMenu},
      {"notice, enlarged while stopped", SIGTSTP, kSmall, kFull, Showing::kMenu},
      {"prompt, same size", SIGTSTP, kFull, kFull, Showing::kPrompt},
      {"prompt, shrunk while stopped", SIGTSTP, kFull, kSmall, Showing::kPrompt},
      {"menu, stopped by SIGSTOP", SIGSTOP, kFull, kFull, Showing::kMenu},
      {"menu, stopped by SIGSTOP and shrunk", SIGSTOP, kFull, kSmall, Showing::kMenu},
  };
  // Each case has a folder and a job of its own: side by side.
  test::side_by_side(kCases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    SampleDir sample;
    PtyOptions options = program_options(sample.dir);
    options.as_job = true;
    options.rows = c.before.rows;
    options.columns = c.before.columns;
    PtyTerminal term(options);
    MenuTexts texts;
    if (is_small(c.before)) {
      ASSERT_TRUE(term.wait_for_text(1, 1, notice_line(c.before)));
    } else {
      ASSERT_TRUE(reach(term, c.showing));
    }

    term.signal(c.stop);
    const std::optional<int> stopped_by = term.wait_stopped();
    ASSERT_TRUE(stopped_by.has_value()) << "the program did not stop\n" << term.dump();
    EXPECT_EQ(*stopped_by, c.stop);
    if (c.stop == SIGTSTP) {
      EXPECT_TRUE(gave_terminal_back(term));
    }
    term.resize(c.after.rows, c.after.columns);
    term.continue_job();

    if (is_small(c.after)) {
      ASSERT_TRUE(term.wait_for_text(1, 1, notice_line(c.after)));
      EXPECT_TRUE(term.alt_screen());
      EXPECT_FALSE(term.screen_contains("[stopped]")) << term.dump();
      term.resize(kFull.rows, kFull.columns);
    }
    if (c.showing == Showing::kPrompt) {
      // The frame may reach the terminal in more than one read: the line
      // can show before the cursor does, so both are awaited together.
      ASSERT_TRUE(term.wait_for(
          [&] {
            return term.row_text(22).substr(2).starts_with(kPromptText + "ab") &&
                   term.cursor_visible() && term.cursor() == CursorPosition{22, 22};
          },
          "the prompt's line with its cursor shown after it"));
      term.send("c\r");
      texts[1] = "01. abc";
    }
    ASSERT_TRUE(wait_for_menu(term, texts, 1));
    EXPECT_FALSE(term.screen_contains("[stopped]")) << term.dump();
    EXPECT_TRUE(term.alt_screen());
    press(term, VTERM_KEY_DOWN);
    ASSERT_TRUE(wait_for_menu(term, texts, 2));
    EXPECT_TRUE(esc_leaves_file_untouched(term, sample));
  });
}

// Where no shell could continue it (here the program leads its own
// session), the system does not stop the program on SIGTSTP: it takes the
// terminal back at once and goes on instead of hanging.
TEST(JobControl, WithNoShellToContinueItTheProgramGoesOn) {
  SampleDir sample;
  auto term = start_program(sample.dir);
  MenuTexts texts;
  ASSERT_TRUE(wait_for_menu(*term, texts, 1));
  term->mark();
  term->signal(SIGTSTP);
  // It gives the terminal back and takes it again: the alternate screen
  // anew, the menu drawn whole on it, echo and canonical input off.
  ASSERT_TRUE(term->wait_for(
      [&] {
        return term->output_since_mark().find("\x1b[?1049h") != std::string::npos &&
               menu_mismatch(*term, texts, 1).empty() && term->terminal_taken();
      },
      "the menu drawn again on the terminal taken back"));
  // Down as a sentinel: a stopped program would never move the highlight.
  press(*term, VTERM_KEY_DOWN);
  ASSERT_TRUE(wait_for_menu(*term, texts, 2));
  EXPECT_TRUE(term->alt_screen());
  EXPECT_TRUE(esc_leaves_file_untouched(*term, sample));
}

// --list keeps the signals' defaults, as filters do: into a pipe whose
// reader has gone it ends by SIGPIPE, quietly. (--apply, once it has saved,
// says so instead: list_errors_test.cpp.)
TEST(Signals, CommandLineIntoAClosedPipeEndsBySigpipe) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool saves;  // entry 07 renamed once it ends
  };
  const Case kCases[] = {
      {"--list", {"--list"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SampleDir sample;
    const std::string path = sample.dir.file("elma.res");
    test::write_file_text(sample.dir.file("names.txt"), "07. Sky High\n");
    std::vector<std::string> arguments{kProgram};
    for (const std::string& option : c.options) {
      arguments.push_back(option == "names.txt" ? sample.dir.file(option) : option);
    }
    arguments.push_back(path);
    int out[2];
    int err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    ::close(out[0]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      ::close(err[0]);
      ::signal(SIGPIPE, SIG_DFL);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(kProgram, argv.data());
      _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    const std::string said = test::read_to_end(err[0]);
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    EXPECT_EQ(said, "");
    EXPECT_TRUE(sample.file_is(c.saves ? sample.with_name(7, "Sky High") : sample.bytes));
  }
}

constexpr const char* kTitleWait = "Please wait - checking your elma.res-file...";

// A search that would go on for seconds (each read of the file held, see
// make_search_slow) stops at once on a signal.
TEST(Signals, StopASearchThatWouldNotEndSoon) {
  struct Case {
    const char* name;
    int sig;
  };
  const Case kCases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  // Each signal has a folder and a program of its own: side by side.
  test::side_by_side(kCases, [](const Case& c) {
    SCOPED_TRACE(c.name);
    const int sig = c.sig;
    TempDir dir;
    PtyOptions options = program_options(dir);
    // 64 reads of 100 ms each: over six seconds. The ending signals may
    // wait for the read under way to end.
    make_search_slow(options, dir, 100, 64);
    PtyTerminal term(options);
    ASSERT_TRUE(term.wait_for_text(4, 19, kTitleWait));
    term.signal(sig);
    // Ended well within the six seconds the search would take.
    EXPECT_TRUE(ended_by_signal(term, sig, 4000ms));
  });
}

}  // namespace
}  // namespace tibrask::e2e
