// The sample tool's command line, run as a program: what it prints, its exit
// status and the file it writes, including when its output cannot be
// written.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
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
const char* const kTry = "Try 'tibrask-sample --help' for more information\\.\n";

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
    // Nothing at PATH is replaced without --force, nor a device with it.
    {{"/dev/full"},
     "",
     1,
     "",
     "tibrask-sample: /dev/full: File exists; give --force to replace it\n",
     ""},
    {{"--force", "/dev/full"},
     "",
     1,
     "",
     "tibrask-sample: /dev/full: not a regular file; it is left as it is\n",
     ""},
    {{"--force", "."},
     "",
     1,
     "",
     "tibrask-sample: .: not a regular file; it is left as it is\n",
     ""},
    {{"--force", "elma.res"}, "", 0, "", "", "elma.res"},  // and nothing was there
    {{"missing/elma.res"},
     "",
     1,
     "",
     "tibrask-sample: missing/elma.res: No such file or directory\n",
     ""},
    // Bad usage: the reason, and where the usage is, in two lines.
    {{}, "", 2, "", std::string("tibrask-sample: PATH is missing\n") + kTry, ""},
    {{"--"}, "", 2, "", std::string("tibrask-sample: PATH is missing\n") + kTry, ""},
    {{"--bogus", "elma.res"},
     "",
     2,
     "",
     std::string("tibrask-sample: unknown option --bogus\n") + kTry,
     ""},
    {{"a.res", "b.res"}, "", 2, "", std::string("tibrask-sample: more than one PATH\n") + kTry, ""},
    {{"--", "a.res", "-b.res"},
     "",
     2,
     "",
     std::string("tibrask-sample: more than one PATH\n") + kTry,
     ""},
    {{"--seed"}, "", 2, "", std::string("tibrask-sample: --seed needs a value\n") + kTry, ""},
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

// What is already at PATH, a file or a link to one, is never replaced or
// written through without --force, and the error says so in one line; with
// --force the path is replaced by the sample and a link's target is left
// alone. Either way no temporary file is left beside it.
TEST(SampleTool, ReplacesWhatIsThereOnlyWithForce) {
  const std::vector<std::uint8_t> sample = make_sample(SampleOptions{});
  const std::vector<std::uint8_t> precious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
  struct Case {
    const char* what;
    bool link;      // elma.res is a link to real.dat, else real.dat's copy
    bool dangling;  // the link leads nowhere
    bool force;
  };
  const Case cases[] = {
      {"a file", false, false, false},          {"a file, --force", false, false, true},
      {"a link to a file", true, false, false}, {"a link to a file, --force", true, false, true},
      {"a link to nothing", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::write_file_bytes(dir.file("real.dat"), precious);
    if (c.link) {
      std::filesystem::create_symlink(c.dangling ? "gone.dat" : "real.dat", dir.file("elma.res"));
    } else {
      test::write_file_bytes(dir.file("elma.res"), precious);
    }
    std::vector<std::string> arguments = {"elma.res"};
    if (c.force) arguments.insert(arguments.begin(), "--force");
    const test::CommandRun run = run_tool(arguments, dir);
    EXPECT_EQ(read_file_bytes(dir.file("real.dat")), precious);
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone.dat")));
    if (c.force) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_FALSE(std::filesystem::is_symlink(dir.file("elma.res")));
      EXPECT_EQ(read_file_bytes(dir.file("elma.res")), sample);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "tibrask-sample: elma.res: File exists; give --force to replace it\n");
      EXPECT_EQ(std::filesystem::is_symlink(dir.file("elma.res")), c.link);
      if (!c.dangling) {
        EXPECT_EQ(read_file_bytes(dir.file("elma.res")), precious);
      }
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"elma.res", "real.dat"}));
  }
}

// A write that fails part way (here at the file size limit) is reported,
// and leaves neither a partial sample nor a temporary file; with --force
// the file that was there is kept whole.
TEST(SampleTool, AFailedWriteLeavesNoPartialFile) {
  const std::vector<std::uint8_t> precious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "new file");
    TempDir dir;
    if (force) test::write_file_bytes(dir.file("elma.res"), precious);
    std::vector<std::string> argv = {kTool, "elma.res"};
    if (force) argv.insert(argv.begin() + 1, "--force");
    const auto [status, err] = test::in_child([&](int fd) {
      std::vector<char*> pointers;
      for (std::string& a : argv) pointers.push_back(a.data());
      pointers.push_back(nullptr);
      const rlimit limit = {100000, 100000};
      if (::chdir(dir.path().c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 126;
      std::signal(SIGXFSZ, SIG_IGN);
      ::dup2(fd, 2);
      ::execv(pointers[0], pointers.data());
      return 127;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "tibrask-sample: elma.res: File too large\n");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      files.push_back(entry.path().filename().string());
    }
    if (force) {
      EXPECT_EQ(files, std::vector<std::string>{"elma.res"});
      EXPECT_EQ(read_file_bytes(dir.file("elma.res")), precious);
    } else {
      EXPECT_TRUE(files.empty()) << ::testing::PrintToString(files);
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
