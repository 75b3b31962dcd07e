// A FIFO is looked at before it is opened: given as PATH it is refused
// without being opened, so that a program writing to it is never released
// and cut off; given as the list FILE, like a pipe, it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/unix_socket.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

// A process that writes text into a FIFO: started at construction, it
// blocks in its open of the FIFO until a reader comes. Killed at
// destruction if it still runs.
class FifoWriter {
 public:
  FifoWriter(const std::string& fifo, const std::string& text) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      const bool sent = fd >= 0 && test::send_text(fd, text);
      ::_exit(sent ? 0 : 1);
    }
  }
  ~FifoWriter() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

  // True while the writer waits in its open of the FIFO for a reader, as
  // the system shows the call it is blocked in.
  bool waiting_in_open() const {
    const std::optional<test::BlockedCall> call = test::blocked_call(pid_);
    return call && call->number == SYS_openat;
  }
  // Waits until the writer waits in its open; false after timeout.
  bool wait_until_waiting(Milliseconds timeout = 10s) const {
    return test::poll_until([this] { return waiting_in_open(); }, timeout);
  }
  // Waits for the end; the exit status, -1 when it did not exit normally
  // (a SIGPIPE).
  int wait() {
    if (!status_) {
      int raw = 0;
      status_ = ::waitpid(pid_, &raw, 0) == pid_ && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return *status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

test::CommandRun run_program(const std::vector<std::string>& arguments, const std::string& dir) {
  std::vector<std::string> argv = {kProgram};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return test::run_command(argv, dir, {.env = {"TERM"}});
}

// A FIFO with a writer blocked on it, given as PATH to --list, --apply and
// its dry run, and to the menu: each refuses it at once, the writer stays blocked, and what
// it writes reaches the reader that comes afterwards whole.
TEST(Fifo, AsPathItIsRefusedWithoutReleasingItsWriter) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  test::write_file_text(dir.file("names.txt"), "07. Sky\n");
  const std::string text = "written into the FIFO\n";
  FifoWriter writer(fifo, text);
  ASSERT_TRUE(writer.wait_until_waiting()) << "the writer never reached its open";

  for (const std::vector<std::string>& command : {std::vector<std::string>{"--list", "fifo"},
                                                  {"--apply", "names.txt", "fifo"},
                                                  {"--apply", "names.txt", "--dry-run", "fifo"}}) {
    SCOPED_TRACE(command.front() + " " + command.back());
    const test::CommandRun run = run_program(command, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tibrask: fifo: Not a regular file (a FIFO)\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(writer.waiting_in_open()) << "the writer was released";
  }
  {
    SCOPED_TRACE("the menu on fifo");
    PtyOptions options = program_options(dir);
    options.argv.push_back("fifo");
    options.capture_stderr = true;
    PtyTerminal term(options);
    EXPECT_TRUE(refused_to_start(term));
    EXPECT_EQ(term.stderr_text(), "tibrask: fifo: Not a regular file (a FIFO)\n");
    EXPECT_TRUE(writer.waiting_in_open()) << "the writer was released";
  }
  // A writer released and cut off is gone: cat would wait for another, so
  // it gives up after a while instead of holding up the test for ever.
  const test::CommandRun cat =
      test::run_command({"/usr/bin/timeout", "10", "/bin/cat", "fifo"}, dir.path());
  EXPECT_EQ(cat.out, text);
  EXPECT_EQ(writer.wait(), 0);
}

// The list FILE may be a FIFO or a pipe (as <(...) names one): it is read as
// a list, its writer's text whole. A device or a socket is refused at once.
TEST(Fifo, AsTheListFileItIsReadAsAList) {
  SampleDir sample;
  const std::string dir = sample.dir.path();
  const std::string fifo = sample.dir.file("names.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    FifoWriter writer(fifo, "07. Sky High\n");
    ASSERT_TRUE(writer.wait_until_waiting());
    const test::CommandRun run = run_program({"--apply", "names.fifo", "--dry-run"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "07. Hi Flyer -> Sky High\n");
    EXPECT_EQ(writer.wait(), 0);
  }
  const test::CommandRun piped = test::run_command(
      {"/bin/bash", "-c", std::string(kProgram) + " --apply <(printf '08. Tog\\n')"}, dir,
      {.env = {"TERM"}});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "08. Tag -> Tog\n");
  EXPECT_TRUE(sample.file_is(sample.with_name(8, "Tog")));

  const std::string socket_path = sample.dir.file("socket");
  const int listener = test::bind_socket(socket_path);
  ASSERT_GE(listener, 0) << socket_path;
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {"/dev/zero", "tibrask: /dev/zero: Not a regular file (a character device)\n"},
      {socket_path, "tibrask: " + socket_path + ": Not a regular file (a socket)\n"},
  };
  for (const Case& c : cases) {
    const test::CommandRun run = run_program({"--apply", c.file}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
  }
  ::close(listener);
  EXPECT_TRUE(sample.file_is(sample.with_name(8, "Tog")));
}

}  // namespace
}  // namespace tibrask::e2e
