// Running the real program's command line without a terminal: standard
// input from a file, standard output and error captured, TERM unset and no
// controlling terminal. Built with TIBRASK_WINE, the program is tibrask.exe
// and wine runs it (in the run's prefix, which the caller's environment
// names).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/program.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {

// How a run without a terminal ended and what it wrote.
struct CliRun {
  int status = -1;  // exit status; -1 when ended by a signal
  std::string out;
  std::string err;
};

// The whole text of a file, "" when it cannot be read.
inline std::string file_text(const std::filesystem::path& path) {
  const auto bytes = test::read_file_bytes(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Runs the program with arguments in folder dir, input as its standard
// input, without TERM and without a terminal; standard output goes to
// out_path when given.
inline CliRun run_cli(const std::vector<std::string>& arguments, const std::string& dir,
                      const std::string& input = "", const std::string& out_path = "") {
  TempDir io;
  test::write_file_text(io.file("in"), input);
  const std::string out_file = out_path.empty() ? io.file("out") : out_path;
#ifdef TIBRASK_WINE
  std::vector<std::string> argv_text = {TIBRASK_WINE, kProgram};
#else
  std::vector<std::string> argv_text = {kProgram};
#endif
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(io.file("in").c_str(), O_RDONLY);
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setsid();  // no controlling terminal either
    unsetenv("TERM");
#ifdef TIBRASK_WINE
    setenv("WINEDEBUG", "-all", 1);
#endif
    execv(argv[0], argv.data());
    _exit(127);
  }
  CliRun run;
  int wait_status = 0;
  if (pid < 0 || waitpid(pid, &wait_status, 0) != pid) return run;
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (out_path.empty()) run.out = file_text(io.file("out"));
  run.err = file_text(io.file("err"));
  return run;
}

}  // namespace tibrask::e2e
