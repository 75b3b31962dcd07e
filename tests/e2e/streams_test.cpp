// The standard streams of --apply against the real program: a closed
// standard error gets none of the resource file, a message that blocks
// holds no lock, and a report lost after a good save says the names were
// saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/program.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;
using test::read_file_bytes;
using test::write_file_text;

// A file that ends inside its table: saving it must grow it to the end of
// field 55, past a file-size limit just below that.
const SampleOptions kShortFile{.marker_position = 802500, .size = 802600};
// The limit, in bytes: above the file's length, below the end of the table.
constexpr rlim_t kSizeLimit = 784 * 1024;
// A list with a warning (Tiger is cut to Tag's three bytes) and a change.
constexpr const char* kWarningList = "08. Tiger\n40. New\n";

// A run of the program started by hand: the child's descriptors and limits
// are set by prepare, after the fork and before the program starts.
class Started {
 public:
  Started(const std::vector<std::string>& arguments, const std::string& dir,
          const std::function<void()>& prepare) {
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      prepare();
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
  }
  ~Started() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // The exit status once the program ends within timeout; -1 when it ends
  // otherwise, -2 while it still runs.
  int wait(std::chrono::milliseconds timeout = 10s) {
    if (!test::ended_within(pid_, timeout)) return -2;
    int raw = 0;
    if (::waitpid(pid_, &raw, 0) != pid_) return -1;
    ended_ = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// In the child: standard input from /dev/null, standard output to out.
void null_in_and_out_to(const std::string& out) {
  const int in = ::open("/dev/null", O_RDONLY);
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || fd < 0 || ::dup2(in, 0) != 0 || ::dup2(fd, 1) != 1) ::_exit(125);
  ::close(in);
  ::close(fd);
}

// In the child: files may grow no further than kSizeLimit.
void limit_file_size() {
  const rlimit limit{kSizeLimit, kSizeLimit};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
}

// With standard error closed, as cron may leave it, a save that fails
// under a file-size limit puts the file back and reports nothing into it:
// before, the resource file became descriptor 2 and its first bytes took
// the warning.
TEST(Streams, AClosedStandardErrorGetsNoneOfTheResourceFile) {
  TempDir dir;
  write_sample(dir.file("s.res"), kShortFile);
  const auto before = read_file_bytes(dir.file("s.res"));
  write_file_text(dir.file("warn.txt"), kWarningList);
  const std::string out = dir.file("out");
  Started run({"--apply", "warn.txt", "s.res"}, dir.path(), [&] {
    null_in_and_out_to(out);
    limit_file_size();
    ::close(2);
  });
  EXPECT_EQ(run.wait(), 1);
  EXPECT_EQ(read_file_bytes(dir.file("s.res")), before);
  EXPECT_EQ(test::read_file_text(out), "");
}

// True once pid sleeps writing into a pipe, as /proc shows it: the call
// under way (/proc/PID/syscall) is a write to standard error, or the kernel names the place
// it sleeps in (/proc/PID/wchan). Where /proc shows neither, true after a
// second. /proc gives no notice of it, so it is looked at again and again.
bool wait_until_writing_to_pipe(pid_t pid) {
  const auto at_least = std::chrono::steady_clock::now() + 1s;
  const std::string proc = "/proc/" + std::to_string(pid);
  return test::poll_until(
      [&] {
        const std::optional<test::BlockedCall> call = test::blocked_call(pid);
        if (call && call->number == SYS_write && call->arguments[0] == 2) return true;
        const bool syscall_shown = call && call->number >= 0;
        std::ifstream wchan(proc + "/wchan");
        std::string where;
        std::getline(wchan, where);
        if (where.find("pipe_write") != std::string::npos) return true;
        return !syscall_shown && (where.empty() || where == "0") &&
               std::chrono::steady_clock::now() >= at_least;
      },
      5s);
}

// A failed --apply whose standard error nobody reads (a full pipe) no
// longer keeps the file locked while it waits to write: a second --apply
// saves meanwhile. Before, the second got "File locked by another program".
TEST(Streams, AMessageStuckInAFullPipeHoldsNoLock) {
  TempDir dir;
  write_sample(dir.file("s.res"), kShortFile);
  write_file_text(dir.file("warn.txt"), kWarningList);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Fill the pipe, then let writes to it block again.
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  const std::string filler(4096, 'x');
  while (::write(ends[1], filler.data(), filler.size()) > 0) {
  }
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, 0), 0);

  const std::string out = dir.file("out1");
  Started stuck({"--apply", "warn.txt", "s.res"}, dir.path(), [&] {
    null_in_and_out_to(out);
    limit_file_size();
    ::dup2(ends[1], 2);
    ::close(ends[0]);
    ::close(ends[1]);
  });
  ::close(ends[1]);
  ASSERT_TRUE(wait_until_writing_to_pipe(stuck.pid()));
  ASSERT_EQ(stuck.wait(0ms), -2) << "the first run ended";

  const CliRun second = run_cli({"--apply", "-", "s.res"}, dir.path(), "07. Sky\n");
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.out, "07. Hi Flyer -> Sky\n");
  const auto saved = read_file_bytes(dir.file("s.res"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(std::string(saved->begin() + (802500 + 4 + field_spec(7).offset),
                        saved->begin() + (802500 + 4 + field_spec(7).offset + 8)),
            "Sky     ");
  ::close(ends[0]);
  EXPECT_NE(stuck.wait(), -2);
}

// A report that cannot be written after a good save (standard output a
// full disk) says that the names were saved and why the report was lost,
// with a status of its own: before, it said only "No space left on device"
// with status 1, which means the file was left as it was.
TEST(Streams, AReportLostAfterTheSaveSaysTheNamesWereSaved) {
  TempDir dir;
  write_sample(dir.file("elma.res"), SampleOptions{});
  const CliRun run = run_cli({"--apply", "-"}, dir.path(), "01. Full\n", "/dev/full");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err,
            "tibrask: the names were saved to elma.res, but the report of the changes could not "
            "be written: standard output: No space left on device\n");
  const auto saved = read_file_bytes(dir.file("elma.res"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(std::string(saved->begin() + 800005, saved->begin() + 800012), "Full   ");
}

}  // namespace
}  // namespace tibrask::e2e
