// Ctrl+C and Ctrl+\ during the search under the title: the terminal turns
// them into SIGINT and SIGQUIT, as for a program that reads no keys, and the
// program ends by that signal at once, with the terminal given back, the
// keys typed dropped, nothing printed and the file never opened for writing.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>

#include "tests/e2e/program.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

// What a watch on one file sees: closed after reading or writing, changed.
class FileWatch {
 public:
  explicit FileWatch(const std::string& path)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(inotify_add_watch(fd_, path.c_str(),
                                 IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY | IN_ATTRIB)) {}
  ~FileWatch() { close(fd_); }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  bool watching() const { return fd_ >= 0 && watch_ >= 0; }
  // The events that came since the last call, or-ed together.
  std::uint32_t take() {
    std::uint32_t seen = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        seen |= event->mask;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return seen;
  }

 private:
  int fd_;
  int watch_;
};

TEST(Interrupt, CtrlCOrCtrlBackslashDuringTheSearchEndsTheProgramByItsSignal) {
  struct Case {
    const char* key;
    int sig;
  };
  const Case kCases[] = {{"\x03", SIGINT}, {"\x1c", SIGQUIT}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(strsignal(c.sig));
    TempDir dir;
    const std::string resource = dir.file("elma.res");
    PtyOptions options = program_options(dir);
    options.capture_stderr = true;
    // 300 reads of 100 ms each keep the search busy for half a minute;
    // the key stops it long before.
    make_search_slow(options, dir, 100, 300);
    const std::optional<test::FileStamp> before = test::stamp_of(resource);
    ASSERT_TRUE(before);
    FileWatch watch(resource);
    ASSERT_TRUE(watch.watching());

    PtyTerminal term(options);
    ASSERT_TRUE(term.wait_for_text(4, 19, "Please wait - checking your elma.res-file..."));
    // Keys typed before it are dropped with the rest of the input, as the
    // terminal drops them at an interrupt.
    term.send("k\r");
    term.send_key(VTERM_KEY_DOWN);
    term.send(c.key);
    // Ended well within the half minute the search would take.
    EXPECT_TRUE(ended_by_signal(term, c.sig, 10s));
    EXPECT_FALSE(term.screen_contains("ERROR!")) << term.dump();
    EXPECT_EQ(term.stderr_text(), "");
    EXPECT_EQ(term.unread_input(), 0);

    // Opened to be read and closed again; never written, nor opened to be.
    const std::uint32_t seen = watch.take();
    EXPECT_NE(seen & IN_CLOSE_NOWRITE, 0u);
    EXPECT_EQ(seen & (IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB), 0u) << std::hex << seen;
    EXPECT_TRUE(test::stamp_of(resource) == before) << "written since the start";
  }
}

}  // namespace
}  // namespace tibrask::e2e
