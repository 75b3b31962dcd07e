// The sample tool's command line, run as a program: what it prints, its exit
// status and the file it writes, including when its output cannot be
// written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "table/sample.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

using test::read_file_bytes;
using test::TempDir;

constexpr const char* kTool = TIBRASK_SAMPLE_TOOL;

// Runs the tool with arguments in folder dir; standard output goes to
// out_path when given (such as /dev/full), else it is captured.
test::CommandRun run_tool(const std::vector<std::string>& arguments, const TempDir& dir,
                          const std::string& out_path = "") {
  std::vector<std::string> argv = {kTool};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return test::run_command(argv, dir.path(), {.out_path = out_path});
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
    {{"--version"},
     "/dev/full",
     1,
     "",
     "tibrask-sample: standard output: No space left on device\n",
     ""},
    {{"--help"},
     "/dev/full",
     1,
     "",
     "tibrask-sample: standard output: No space left on device\n",
     ""},
    {{"/dev/full"}, "", 1, "", "tibrask-sample: /dev/full: No space left on device\n", ""},
    {{"missing/elma.res"},
     "",
     1,
     "",
     "tibrask-sample: missing/elma.res: No such file or directory\n",
     ""},
    // Bad usage.
    {{}, "", 2, "", "tibrask-sample: PATH is missing\nusage: (.|\n)*", ""},
    {{"--"}, "", 2, "", "tibrask-sample: PATH is missing\nusage: (.|\n)*", ""},
    {{"--bogus", "elma.res"},
     "",
     2,
     "",
     "tibrask-sample: unknown option --bogus\nusage: (.|\n)*",
     ""},
    {{"a.res", "b.res"}, "", 2, "", "tibrask-sample: more than one PATH\nusage: (.|\n)*", ""},
    {{"--", "a.res", "-b.res"},
     "",
     2,
     "",
     "tibrask-sample: more than one PATH\nusage: (.|\n)*",
     ""},
    {{"--seed"}, "", 2, "", "tibrask-sample: --seed needs a value\nusage: (.|\n)*", ""},
};

TEST(SampleTool, ArgumentsGiveTheirStatusOutputAndFile) {
  const std::vector<std::uint8_t> sample = make_sample(SampleOptions{});
  for (const ToolCase& c : kToolCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + " > " + c.out_path);
    TempDir dir;
    const test::CommandRun run = run_tool(c.arguments, dir, c.out_path);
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

// A standard stream closed when the tool starts is opened on the null
// device first: what goes there is thrown away as on /dev/null, the file
// written does not take its descriptor, and the tool ends as it would with
// the stream on /dev/null (before, --version to a closed standard output
// failed with "Bad file descriptor").
TEST(SampleTool, AClosedStandardStreamIsTheNullDevice) {
  struct Case {
    int closed;
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {1, {"--version"}, 0},
      {2, {"--bogus"}, 2},
      {1, {"elma.res"}, 0},
      {2, {"elma.res"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.closed) + " closed, " + ::testing::PrintToString(c.arguments));
    TempDir dir;
    std::vector<std::string> argv = {kTool};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const auto [status, ignored] = test::in_child([&](int) {
      std::vector<char*> pointers;
      for (std::string& a : argv) pointers.push_back(a.data());
      pointers.push_back(nullptr);
      if (::chdir(dir.path().c_str()) != 0) return 126;
      ::close(c.closed);
      ::execv(pointers[0], pointers.data());
      return 127;
    });
    EXPECT_EQ(status, c.status);
    if (c.arguments.back() == "elma.res") {
      EXPECT_EQ(read_file_bytes(dir.file("elma.res")), make_sample(SampleOptions{}));
    }
  }
}

}  // namespace
}  // namespace tibrask
