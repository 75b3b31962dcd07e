// The save of the real program, as runs of it meet one another and the
// file: runs wait for one another's lock, a refused write leaves the file
// as it was, and the renames of a failed save survive. (That no change
// made since the load is overwritten unseen, nor a file that was replaced,
// cut short or deleted: save_changed_test.cpp; that --list and --apply
// never create a file: cli_files_test.cpp; both on both programs.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "table/load_save.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"
#include "tests/e2e/save_driver.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/side_by_side.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::BackgroundRun;

constexpr const char* kStrace = "/usr/bin/strace";
constexpr const char* kPrlimit = "/usr/bin/prlimit";
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// Standard input and the environment of the runs below: no TERM, and a
// sanitized program that cannot look for leaks while strace traces it.
test::CommandSetup no_terminal(const std::string& input = "") {
  return {.input = input, .env = {"TERM", "ASAN_OPTIONS=detect_leaks=0"}};
}

// The program with arguments.
std::vector<std::string> program(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {kProgram};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// The program run by strace with the given strace options (fault and delay
// injection), tracing nothing to its output.
std::vector<std::string> under_strace(std::vector<std::string> strace_options,
                                      const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {kStrace, "-f", "-o", "/dev/null"};
  argv.insert(argv.end(), strace_options.begin(), strace_options.end());
  const std::vector<std::string> run = program(arguments);
  argv.insert(argv.end(), run.begin(), run.end());
  return argv;
}

// Why strace cannot inject faults here, or "" when it can.
std::string strace_problem() {
  if (!fs::exists(kStrace)) return "no strace (Debian: strace)";
  TempDir dir;
  BackgroundRun probe({kStrace, "-o", "/dev/null", "-e", "inject=getpid:error=EIO", "/bin/true"},
                      dir.path(), no_terminal());
  return probe.wait() == 0 ? "" : "strace cannot trace here";
}

// True while another open file description holds the file's lock.
bool locked_by_another(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Waits until the file is locked by another; false after timeout.
bool wait_until_locked(const std::string& path, Milliseconds timeout = 10s) {
  return test::poll_until([&] { return locked_by_another(path); }, timeout);
}

// The one child of process pid (the program strace runs); 0 when there
// is none yet.
pid_t only_child(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// Waits until process pid is stopped (by a signal, or stopped by strace
// for one); false after timeout.
bool wait_until_stopped(pid_t pid, Milliseconds timeout = 10s) {
  return test::poll_until(
      [pid] {
        const std::optional<test::ProcessState> now = test::process_state(pid);
        return now && (now->state == 'T' || now->state == 't');
      },
      timeout);
}

// Options that run the program on sample with its standard error captured.
PtyOptions capturing_stderr(const SampleDir& sample) {
  PtyOptions options = program_options(sample.dir);
  options.capture_stderr = true;
  return options;
}

// Waits for the menu and renames entry 1 to "Renamed": the rename the
// saves below have to keep.
::testing::AssertionResult first_renamed(PtyTerminal& term, MenuTexts& texts) {
  auto menu = wait_for_menu(term, texts, 1);
  if (!menu) return menu;
  return rename(term, texts, 1, "Renamed");
}

// True while process pid sleeps between its tries for a lock: it has found
// the lock taken and waits for it. --apply sleeps nowhere else.
bool sleeps_between_lock_tries(pid_t pid) {
  const std::optional<test::BlockedCall> call = test::blocked_call(pid);
  return call && (call->number == SYS_clock_nanosleep || call->number == SYS_nanosleep);
}

// Waits until run is seen waiting for a lock, or has ended; true when it
// was seen waiting.
bool seen_waiting_for_the_lock(BackgroundRun& run) {
  bool seen = false;
  test::poll_until(
      [&] {
        seen = sleeps_between_lock_tries(run.pid());
        return seen || !run.running();
      },
      10s);
  return seen;
}

// The test holds the lock as another run of ours would: --apply waits for
// it, then works on what that run left; kept past the wait, it gives up.
void apply_waits_for_the_test_lock(bool let_go, int status, const std::string& out,
                                   const std::string& err) {
  SampleDir sample;
  const std::string path = sample.dir.file("elma.res");
  // The other run renamed entry 7 under its lock.
  const std::vector<std::uint8_t> theirs = renamed(sample.options, {{7, "Sky High"}});
  test::write_file_bytes(path, theirs);
  const int held = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const auto start = Clock::now();
  BackgroundRun apply(program({"--apply", "-"}), sample.dir.path(), no_terminal("08. Tog\n"));
  if (let_go) {
    // Let go once the run is seen waiting for it, well within its wait.
    EXPECT_TRUE(seen_waiting_for_the_lock(apply)) << "it did not wait";
    ::close(held);
  }
  EXPECT_EQ(apply.wait(), status);
  if (!let_go) {
    EXPECT_GE(Clock::now() - start, kLockWait);
    ::close(held);
  }
  EXPECT_EQ(apply.out(), out);
  EXPECT_EQ(apply.err(), err);
  EXPECT_TRUE(sample.file_is(status == 0 ? renamed(sample.options, {{7, "Sky High"}, {8, "Tog"}})
                                         : theirs));
}

// Two --apply runs at once, the first stopped by strace just before its
// write: the second waits for the first's lock. When the first goes on as
// soon as the second is seen waiting, the second applies its list to what
// the first wrote; when the first stays stopped, the second gives up at the
// end of its wait. Either way each change a run reports is in the file at
// the end.
void two_apply_runs_never_interleave(bool first_outlasts_the_wait) {
  SampleDir sample;
  const std::string path = sample.dir.file("elma.res");
  BackgroundRun first(
      under_strace({"-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=SIGSTOP:when=1"},
                   {"--apply", "-"}),
      sample.dir.path(), no_terminal("07. Sky High\n"));
  ASSERT_TRUE(wait_until_locked(path)) << "the first run never took the lock";
  BackgroundRun second(program({"--apply", "-"}), sample.dir.path(), no_terminal("08. Tog\n"));

  // The first, stopped at its write, holds the lock until it goes on.
  const pid_t held = only_child(first.pid());
  ASSERT_GT(held, 0) << "strace runs no program";
  ASSERT_TRUE(wait_until_stopped(held)) << "the first run never stopped at its write";
  if (first_outlasts_the_wait) {
    EXPECT_EQ(second.wait(), 1) << second.err();
  } else {
    EXPECT_TRUE(seen_waiting_for_the_lock(second)) << "the second did not wait";
  }
  // Sent again until the first has ended: strace may show it stopped at
  // the write's call a moment before the stop itself. Only while strace's
  // child is still that process, whose number may be another's later.
  EXPECT_TRUE(test::poll_until(
      [&] {
        if (only_child(first.pid()) == held) ::kill(held, SIGCONT);
        return !first.running();
      },
      10s))
      << "the first run never went on";
  EXPECT_EQ(first.wait(), 0) << first.err();
  EXPECT_EQ(first.out(), "07. Hi Flyer -> Sky High\n");
  if (!first_outlasts_the_wait) {
    EXPECT_EQ(second.wait(), 0) << second.err();
    EXPECT_EQ(second.out(), "08. Tag -> Tog\n");
    EXPECT_TRUE(sample.file_is(renamed(sample.options, {{7, "Sky High"}, {8, "Tog"}})));
  } else {
    EXPECT_EQ(second.out(), "");
    EXPECT_EQ(second.err(), "tibrask: elma.res: File locked by another program\n");
    EXPECT_TRUE(sample.file_is(renamed(sample.options, {{7, "Sky High"}})));
  }
}

// --apply and the lock of another run: held by the test, or by another
// --apply run. Each case has a folder of its own, and the two that outlast
// the real lock wait run at once, with the others beside them.
TEST(Save, ApplyWaitsForTheLockOfAnotherRunAndNeverInterleaves) {
  struct Case {
    const char* what;
    std::function<void()> run;
    bool needs_strace = false;
  };
  const std::string kLocked = "tibrask: elma.res: File locked by another program\n";
  const Case kCases[] = {
      {"the test's lock let go while the run waits",
       [] { apply_waits_for_the_test_lock(true, 0, "08. Tag -> Tog\n", ""); }},
      {"the test's lock kept", [&] { apply_waits_for_the_test_lock(false, 1, "", kLocked); }},
      {"another run that ends within the wait", [] { two_apply_runs_never_interleave(false); },
       true},
      {"another run that outlasts the wait", [] { two_apply_runs_never_interleave(true); }, true},
  };
  const std::string strace_missing = strace_problem();
  test::side_by_side(
      kCases,
      [&](const Case& c) {
        SCOPED_TRACE(c.what);
        if (!c.needs_strace || strace_missing.empty()) c.run();
      },
      std::size(kCases));
  // The cases above ran; the ones that need strace show as skipped.
  if (!strace_missing.empty()) GTEST_SKIP() << "cases by strace left out: " << strace_missing;
}

// All 55 entries renamed to "N", one field's bytes or the sync refused:
// the file is put back byte for byte, length included, and the report is
// the first failure's. Only when putting back fails too is the file left
// part-written, and the report says so.
TEST(Save, ARefusedWriteLeavesTheFileAsItWas) {
  std::string all;
  for (int k = 1; k <= kEntryCount; ++k) all += (k < 10 ? "0" : "") + std::to_string(k) + ". N\n";
  const SampleOptions kShort{.size = SampleOptions{}.marker_position + 300};
  struct Case {
    const char* what;
    std::vector<std::string> run;  // the command before the program; empty: strace
    std::vector<std::string> strace_options;
    SampleOptions file;
    std::string err;
    bool first_field_left;  // the first field keeps its new bytes
  };
  const Case kCases[] = {
      {"a file-size limit inside field 25",
       {kPrlimit, "--fsize=800300", "--"},
       {},
       SampleOptions{},
       "Disk full",
       false},
      {"a file-size limit, the file ending inside the table",
       {kPrlimit, "--fsize=800500", "--"},
       {},
       kShort,
       "Disk full",
       false},
      {"the write of a middle field refused",
       {},
       {"-e", "inject=pwrite64:error=EIO:when=28"},
       SampleOptions{},
       "Device I/O error",
       false},
      {"the write of the last field refused",
       {},
       {"-e", "inject=pwrite64:error=ENOSPC:when=55"},
       kShort,
       "Disk full",
       false},
      {"the sync refused",
       {},
       {"-e", "inject=fdatasync:error=EIO:when=1"},
       SampleOptions{},
       "Device I/O error",
       false},
      {"putting back refused too",
       {},
       {"-e", "inject=pwrite64:error=EIO:when=2+"},
       SampleOptions{},
       "Device I/O error; the file is left part-written",
       true},
  };
  const std::string strace_missing = strace_problem();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.run.empty() && !strace_missing.empty()) continue;
    TempDir dir;
    write_sample(dir.file("s.res"), c.file);
    const auto before = read_file_bytes(dir.file("s.res"));
    const std::vector<std::string> arguments = {"--apply", "-", "s.res"};
    std::vector<std::string> argv = c.run;
    if (argv.empty()) {
      argv = under_strace(c.strace_options, arguments);
    } else {
      const std::vector<std::string> run = program(arguments);
      argv.insert(argv.end(), run.begin(), run.end());
    }
    BackgroundRun apply(argv, dir.path(), no_terminal(all));
    EXPECT_EQ(apply.wait(), 1);
    EXPECT_EQ(apply.out(), "");
    EXPECT_EQ(apply.err(), "tibrask: s.res: " + c.err + "\n");
    const auto after = read_file_bytes(dir.file("s.res"));
    ASSERT_TRUE(after && before);
    if (!c.first_field_left) {
      EXPECT_EQ(after->size(), before->size());
      EXPECT_TRUE(*after == *before) << "the file changed";
    } else {
      EXPECT_TRUE(*after == renamed(c.file, {{1, "N"}}));
    }
  }
  // The cases above ran; the ones that need strace show as skipped.
  if (!strace_missing.empty()) GTEST_SKIP() << "cases by strace left out: " << strace_missing;
}

// The menu's texts for a sample whose file may end inside the table: a
// field the end cuts shows the part of its name the file holds.
MenuTexts texts_of(const SampleOptions& options) {
  MenuTexts texts;
  const std::int64_t size = sample_size(options);
  for (const FieldSpec& field : kFieldSpecs) {
    const std::int64_t first = options.marker_position - 1 + kBaseOffset + field.offset;
    const auto held =
        static_cast<std::size_t>(std::clamp<std::int64_t>(size - first, 0, field.width));
    std::string& text = texts[field.number];
    text.resize(std::min(text.size(), std::string("NN. ").size() + held));
  }
  return texts;
}

// A save refused through the menu: under a file-size limit, the report
// says "Disk full" instead of the program being killed halfway with the
// terminal left raw; on a read-only file, run as an ordinary user, the
// report offers R, and once the file may be written R saves. Left with
// another key, the file is as it was and the renames come out on standard
// error instead.
TEST(Save, TheRenamesOfAFailedSaveSurvive) {
  enum class Refusal { kFileSizeLimit, kReadOnly };
  struct Case {
    const char* what;
    Refusal refusal;
    std::string message;
    bool writable_then_r;
    int closing_row = 0;  // where the report's closing line stands, when checked
  };
  const Case kCases[] = {
      {"a file-size limit, left with another key", Refusal::kFileSizeLimit, "Disk full", false, 5},
      {"made writable, then R", Refusal::kReadOnly, "Path/File access error", true},
      {"left with another key", Refusal::kReadOnly, "Path/File access error", false},
  };
  // Each case has a folder and a program of its own: side by side.
  test::side_by_side(kCases, [&](const Case& c) {
    SCOPED_TRACE(c.what);
    SampleDir sample;
    const std::string path = sample.dir.file("elma.res");
    PtyOptions options = capturing_stderr(sample);
    if (c.refusal == Refusal::kFileSizeLimit) {
      // The table runs past the end of this file, so the save must grow it
      // past the limit of 733 KiB (750592 bytes).
      sample.options = SampleOptions{.marker_position = 750001, .size = 750300};
      sample.bytes = make_sample(sample.options);
      write_sample(path, sample.options);
      options.argv = {"/bin/bash", "-c", std::string("ulimit -f 733; exec ") + kProgram};
    } else {
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
      ASSERT_EQ(::chmod(sample.dir.path().c_str(), 0755), 0);
      if (::geteuid() == 0) {
        if (!fs::exists(kSetpriv)) GTEST_SKIP() << "no setpriv to become an ordinary user";
        options.argv = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", kProgram};
      }
    }
    PtyTerminal term(options);
    MenuTexts texts = texts_of(sample.options);
    ASSERT_TRUE(first_renamed(term, texts));
    ASSERT_TRUE(save_fails_with(term, texts, c.message));
    if (c.closing_row != 0) {
      ASSERT_TRUE(term.wait_for_text(c.closing_row, 1, "Hit any key to return to system"));
    }
    EXPECT_TRUE(sample.file_is(sample.bytes));

    if (c.writable_then_r) {
      ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
      ASSERT_TRUE(answer_report(term, "R"));
      EXPECT_TRUE(ended_cleanly(term));
      EXPECT_EQ(term.stderr_text(), "");
      EXPECT_TRUE(sample.file_is(sample.with_name(1, "Renamed")));
    } else {
      ASSERT_TRUE(answer_report(term, " "));
      EXPECT_TRUE(ended_cleanly(term));
      EXPECT_TRUE(sample.file_is(sample.bytes));
      EXPECT_EQ(term.stderr_text(), kUnsavedHeading + "01. Renamed\n");
    }
  });
}

// The menu's save refused at its second write and then again as it puts
// the first back: the report says the file is left part-written, and R,
// with the writes allowed again, finishes the save on the file as that
// attempt left it.
TEST(Save, RAfterASaveLeftPartWrittenFinishesIt) {
  if (const std::string problem = strace_problem(); !problem.empty()) GTEST_SKIP() << problem;
  SampleDir sample;
  PtyOptions options = program_options(sample.dir);
  options.argv =
      under_strace({"-e", "trace=pwrite64", "-e", "inject=pwrite64:error=EIO:when=2..3"}, {});
  options.extra_env = {"ASAN_OPTIONS=detect_leaks=0"};
  PtyTerminal term(options);
  MenuTexts texts;
  ASSERT_TRUE(first_renamed(term, texts));
  ASSERT_TRUE(save_fails_with(term, texts, "Device I/O error; the file is left part-written"));
  EXPECT_TRUE(sample.file_is(sample.with_name(1, "Renamed"))) << "field 1 was put back after all";
  ASSERT_TRUE(answer_report(term, "R"));
  EXPECT_TRUE(ended_cleanly(term));
  EXPECT_TRUE(sample.file_is(sample.with_name(1, "Renamed")));
}

// Ctrl+C in the prompt ends the program without saving, and the renames
// made before it come out on standard error.
TEST(Save, CtrlCInThePromptHandsTheRenamesBack) {
  SampleDir sample;
  PtyTerminal term(capturing_stderr(sample));
  MenuTexts texts;
  ASSERT_TRUE(first_renamed(term, texts));
  ASSERT_TRUE(open_prompt(term));
  term.send("Half\x03");
  ASSERT_TRUE(term.wait_for([&] { return term.screen_contains("*Break*"); }, "the break"));
  ASSERT_TRUE(answer_report(term, " "));
  EXPECT_TRUE(ended_cleanly(term));
  EXPECT_TRUE(sample.file_is(sample.bytes));
  EXPECT_EQ(term.stderr_text(), kUnsavedHeading + "01. Renamed\n");
}

}  // namespace
}  // namespace tibrask::e2e
