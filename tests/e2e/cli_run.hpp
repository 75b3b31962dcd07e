// Running the real program's command line without a terminal: standard
// input from a file, standard output and error captured, TERM unset and no
// controlling terminal. Built with TIBRASK_WINE, the program is tibrask.exe
// and wine runs it (in the run's prefix, which the caller's environment
// names), and the lines of what it writes are compared as the Unix
// program's (unix_lines).
#pragma once

#include <memory>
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

// The command line and the environment settings that run the program with
// arguments: setup.env names TERM, which the run is without.
inline std::vector<std::string> cli_command(const std::vector<std::string>& arguments,
                                            test::CommandSetup& setup) {
#ifdef TIBRASK_WINE
  std::vector<std::string> argv = {kWine, kProgram};
  setup.env = wine_environment();
#else
  std::vector<std::string> argv = {kProgram};
#endif
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  setup.env.push_back("TERM");
  return argv;
}

// What the program wrote, with the lines of the Windows program ended as
// the Unix program ends them.
inline std::string cli_lines(const std::string& text) {
#ifdef TIBRASK_WINE
  return unix_lines(text);
#else
  return text;
#endif
}

// Runs the program with arguments in folder dir, input as its standard
// input, without TERM and without a terminal; standard output goes to
// out_path when given.
inline CliRun run_cli(const std::vector<std::string>& arguments, const std::string& dir,
                      const std::string& input = "", const std::string& out_path = "") {
  test::CommandSetup setup{.input = input, .out_path = out_path};
  const std::vector<std::string> argv = cli_command(arguments, setup);
  CliRun run = test::run_command(argv, dir, setup);
  run.out = cli_lines(run.out);
  run.err = cli_lines(run.err);
  return run;
}

// Starts the program as run_cli does, without waiting for its end.
inline std::unique_ptr<test::BackgroundRun> start_cli(const std::vector<std::string>& arguments,
                                                      const std::string& dir) {
  test::CommandSetup setup;
  const std::vector<std::string> argv = cli_command(arguments, setup);
  return std::make_unique<test::BackgroundRun>(argv, dir, setup);
}

}  // namespace tibrask::e2e
