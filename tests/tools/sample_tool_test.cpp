// The sample tool's command line, run as a program: what it prints, its exit
// status and the file it writes, including when its output cannot be
// written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "table/sample.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

using test::read_file_bytes;
using test::TempDir;

constexpr const char* kTool = TIBRASK_SAMPLE_TOOL;

// How a run ended and what it wrote.
struct ToolRun {
  int status = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// The whole text of a file, "" when there is none.
std::string text_of(const std::string& path) {
  const auto bytes = read_file_bytes(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Runs the tool with arguments in folder dir; standard output goes to
// out_path when given (such as /dev/full), else it is captured.
ToolRun run_tool(const std::vector<std::string>& arguments, const TempDir& dir,
                 const std::string& out_path = "") {
  TempDir io;
  const std::string out_file = out_path.empty() ? io.file("out") : out_path;
  std::vector<std::string> text = {kTool};
  text.insert(text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    execv(kTool, argv.data());
    _exit(127);
  }
  ToolRun run;
  int wait_status = 0;
  if (pid < 0 || waitpid(pid, &wait_status, 0) != pid) return run;
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (out_path.empty()) run.out = text_of(io.file("out"));
  run.err = text_of(io.file("err"));
  return run;
}

struct ToolCase {
  std::vector<std::string> arguments;
  std::string out_path;  // "" captures standard output
  int status;
  std::string out;      // a regular expression for the whole of standard output
  std::string err;      // a regular expression for the whole of standard error
  std::string written;  // the sample file expected in the folder, "" for none
};

const char* const kVersionText =
    "tibrask-sample [0-9]+\\.[0-9]+\\.[0-9]+\nCopyright \\(C\\) [^\n]+\nLicense MIT[^\n]*\n"
    "(.|\n)*NO WARRANTY(.|\n)*";
const char* const kUsageText = "usage: tibrask-sample (.|\n)*";

const ToolCase kToolCases[] = {
    {{"elma.res"}, "", 0, "", "", "elma.res"},
    {{"--version"}, "", 0, kVersionText, "", ""},
    {{"-V", "elma.res"}, "", 0, kVersionText, "", ""},  // acts when read
    {{"--help"}, "", 0, kUsageText, "", ""},
    {{"-h"}, "", 0, kUsageText, "", ""},
    // "--" ends the options: what follows is PATH, however it starts.
    {{"--", "-odd.res"}, "", 0, "", "", "-odd.res"},
    {{"--", "--help"}, "", 0, "", "", "--help"},
    {{"--seed", "1", "--", "-odd.res"}, "", 0, "", "", "-odd.res"},
    // Output that cannot be written is an error, with a message.
    {{"--version"}, "/dev/full", 1, "", "tibrask-sample: standard output: No space left on device\n",
     ""},
    {{"--help"}, "/dev/full", 1, "", "tibrask-sample: standard output: No space left on device\n",
     ""},
    {{"/dev/full"}, "", 1, "", "tibrask-sample: /dev/full: No space left on device\n", ""},
    {{"missing/elma.res"}, "", 1, "", "tibrask-sample: missing/elma.res: No such file or directory\n",
     ""},
    // Bad usage.
    {{}, "", 2, "", "tibrask-sample: PATH is missing\nusage: (.|\n)*", ""},
    {{"--"}, "", 2, "", "tibrask-sample: PATH is missing\nusage: (.|\n)*", ""},
    {{"--bogus", "elma.res"}, "", 2, "", "tibrask-sample: unknown option --bogus\nusage: (.|\n)*", ""},
    {{"a.res", "b.res"}, "", 2, "", "tibrask-sample: more than one PATH\nusage: (.|\n)*", ""},
    {{"--", "a.res", "-b.res"}, "", 2, "", "tibrask-sample: more than one PATH\nusage: (.|\n)*", ""},
    {{"--seed"}, "", 2, "", "tibrask-sample: --seed needs a value\nusage: (.|\n)*", ""},
};

TEST(SampleTool, ArgumentsGiveTheirStatusOutputAndFile) {
  const std::vector<std::uint8_t> sample = make_sample(SampleOptions{});
  for (const ToolCase& c : kToolCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + " > " + c.out_path);
    TempDir dir;
    const ToolRun run = run_tool(c.arguments, dir, c.out_path);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out))) << "stdout:\n" << run.out;
    EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << "stderr:\n" << run.err;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      files.push_back(entry.path().filename().string());
    }
    if (c.written.empty()) {
      EXPECT_TRUE(files.empty()) << ::testing::PrintToString(files);
    } else {
      EXPECT_EQ(files, std::vector<std::string>{c.written});
      EXPECT_EQ(read_file_bytes(dir.file(c.written)), sample);
    }
  }
}

}  // namespace
}  // namespace tibrask
