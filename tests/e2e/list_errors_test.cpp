// What the command line says about a name list, run as users run it: a
// list of thousands of bad lines, and --apply whose standard output is a
// pipe nobody reads any more.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"
#include "tests/support/child_process.hpp"

namespace tibrask::e2e {
namespace {

// A list of 10,000 lines "x" gets 22 lines on standard error: the errors of
// lines 1 to 20, one line counting the other 9,980, and the count of bad
// lines; the file is left as it was.
TEST(ListErrors, TenThousandBadLinesGiveTwentyTwoLines) {
  SampleDir sample;
  std::string list;
  for (int i = 0; i < 10'000; ++i) list += "x\n";
  test::write_file_text(sample.dir.file("bad.txt"), list);
  std::string expected;
  for (int line = 1; line <= 20; ++line) {
    expected +=
        "tibrask: bad.txt:" + std::to_string(line) + ": expected a line of the form 'NN. name'\n";
  }
  expected +=
      "tibrask: ... and 9980 more problems in bad.txt\n"
      "tibrask: bad.txt: 10000 bad lines; nothing written\n";
  const CliRun run = run_cli({"--apply", "bad.txt", "elma.res"}, sample.dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, expected);
  EXPECT_TRUE(sample.file_is(sample.bytes));
}

// How a run into a closed pipe ended, and what it said on standard error.
struct PipeRun {
  int wait_status = 0;
  std::string err;
};

// Runs the program with arguments in folder dir, the signals at their
// defaults, its standard output a pipe whose reader has closed it.
PipeRun run_into_closed_pipe(const std::vector<std::string>& arguments, const std::string& dir) {
  std::vector<std::string> argv{kProgram};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {-1, "pipe failed"};
  ::close(out[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(err[0]);
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    ::execv(kProgram, pointers.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  PipeRun run;
  run.err = test::read_to_end(err[0]);
  ::close(err[0]);
  if (child < 0 || ::waitpid(child, &run.wait_status, 0) != child) return {-1, "no child"};
  return run;
}

// --apply that has saved the names does not end by SIGPIPE when its report
// finds the pipe closed: it says so and ends with 3. A dry run saves
// nothing and ends by the signal, quietly, as --list does.
TEST(ListErrors, ApplyIntoAClosedPipeSaysTheNamesWereSaved) {
  {
    SampleDir sample;
    test::write_file_text(sample.dir.file("names.txt"), "07. Sky High\n");
    const PipeRun run =
        run_into_closed_pipe({"--apply", "names.txt", "elma.res"}, sample.dir.path());
    ASSERT_TRUE(WIFEXITED(run.wait_status)) << "ended by signal " << WTERMSIG(run.wait_status);
    EXPECT_EQ(WEXITSTATUS(run.wait_status), 3);
    EXPECT_EQ(run.err,
              "tibrask: the names were saved to elma.res, but the report of the changes could "
              "not be written: standard output: Broken pipe\n");
    EXPECT_TRUE(sample.file_is(sample.with_name(7, "Sky High")));
  }
  {
    SampleDir sample;
    test::write_file_text(sample.dir.file("names.txt"), "07. Sky High\n");
    const PipeRun run =
        run_into_closed_pipe({"--apply", "names.txt", "--dry-run", "elma.res"}, sample.dir.path());
    ASSERT_TRUE(WIFSIGNALED(run.wait_status)) << "exit status " << WEXITSTATUS(run.wait_status);
    EXPECT_EQ(WTERMSIG(run.wait_status), SIGPIPE);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(sample.file_is(sample.bytes));
  }
}

}  // namespace
}  // namespace tibrask::e2e
