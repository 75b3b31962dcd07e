// Running the real program's command line without a terminal: standard
// input from a file, standard output and error captured, TERM unset and no
// controlling terminal. Built with TIBRASK_WINE, the program is tibrask.exe
// and wine runs it (in the run's prefix, which the caller's environment
// names), and the lines of what it writes are compared as the Unix
// program's (unix_lines).
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/program.hpp"
#include "tests/support/child_process.hpp"
#ifdef TIBRASK_WINE
#include "tests/e2e/windows/line_ends.hpp"
#include "tests/e2e/wine.hpp"
#endif

namespace tibrask::e2e {

// How a run without a terminal ended and what it wrote.
using CliRun = test::CommandRun;

// The line that follows each report of bad usage.
inline constexpr const char* kUsageHint = "Try 'tibrask --help' for more information.\n";

// Runs the program with arguments in folder dir, input as its standard
// input, without TERM and without a terminal; standard output goes to
// out_path when given.
inline CliRun run_cli(const std::vector<std::string>& arguments, const std::string& dir,
                      const std::string& input = "", const std::string& out_path = "") {
#ifdef TIBRASK_WINE
  std::vector<std::string> argv = {kWine, kProgram};
  std::vector<std::string> env = wine_environment();
#else
  std::vector<std::string> argv = {kProgram};
  std::vector<std::string> env;
#endif
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  env.push_back("TERM");
#ifdef TIBRASK_WINE
  CliRun run = test::run_command(argv, dir, {.input = input, .out_path = out_path, .env = env});
  run.out = unix_lines(run.out);
  run.err = unix_lines(run.err);
  return run;
#else
  return test::run_command(argv, dir, {.input = input, .out_path = out_path, .env = env});
#endif
}

}  // namespace tibrask::e2e
