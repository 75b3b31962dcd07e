// Which file the real program opens: elma.res in any case where case
// matters, and the menu never on a device, a FIFO or a socket, named or
// found without PATH. (The command line on those: cli_files_test.cpp.)
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "table/sample.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"
#include "tests/support/files.hpp"
#include "tests/support/side_by_side.hpp"
#include "tests/support/unix_socket.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::read_file_bytes;

// The names of the entries in folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A game folder copied from Windows may hold ELMA.RES or Elma.res: --list,
// --apply and the menu use it, without PATH and with the folder as PATH,
// and make no elma.res beside it. Before, --list said "No such file" and the
// menu made an empty elma.res.
TEST(Files, ElmaResIsFoundInAnyCase) {
  struct Case {
    const char* name;
    bool folder_path;
  };
  const Case kCases[] = {
      {"ELMA.RES", false}, {"ELMA.RES", true}, {"Elma.res", false}, {"Elma.res", true}};
  // Each case has a folder and programs of its own: side by side.
  test::side_by_side(kCases, [&](const Case& c) {
    const char* const name = c.name;
    const bool folder_path = c.folder_path;
    SCOPED_TRACE(std::string(name) + (folder_path ? ", folder PATH" : ", no PATH"));
    TempDir dir;
    fs::create_directory(dir.file("game"));
    const std::string file = dir.file("game/" + std::string(name));
    write_sample(file, SampleOptions{});
    const std::string where = folder_path ? dir.path() : dir.file("game");
    std::vector<std::string> path;
    if (folder_path) path.push_back("game");

    std::vector<std::string> list = {"--list"};
    list.insert(list.end(), path.begin(), path.end());
    const CliRun listed = run_cli(list, where);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.substr(0, 12), "01. Warm Up\n");

    std::vector<std::string> apply = {"--apply", "-"};
    apply.insert(apply.end(), path.begin(), path.end());
    const CliRun applied = run_cli(apply, where, "07. Sky\n");
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out, "07. Hi Flyer -> Sky\n");
    EXPECT_EQ(read_file_bytes(file), renamed(SampleOptions{}, {{7, "Sky"}}));

    PtyOptions options = program_options(dir);
    options.directory = where;
    options.argv.insert(options.argv.end(), path.begin(), path.end());
    PtyTerminal term(options);
    MenuTexts texts;
    texts[7] = "07. Sky";
    ASSERT_TRUE(wait_for_menu(term, texts, 1));
    term.send("\x1b");
    EXPECT_TRUE(ended_cleanly(term));
    EXPECT_EQ(names_in(dir.file("game")), std::vector<std::string>{name});
  });
}

// Two names that match elma.res ignoring case: every action says so in one
// line naming both, ends with status 1, and touches neither.
TEST(Files, TwoCaseVariantsAreAnErrorNamingBoth) {
  TempDir dir;
  write_sample(dir.file("ELMA.RES"), SampleOptions{});
  write_sample(dir.file("Elma.res"), SampleOptions{.seed = 2});
  const auto upper = read_file_bytes(dir.file("ELMA.RES"));
  const auto mixed = read_file_bytes(dir.file("Elma.res"));
  const std::string kError =
      "tibrask: elma.res: not there, and more than one file matches it ignoring case (ELMA.RES, "
      "Elma.res); name the one to use as PATH\n";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"--list"}, {"--apply", "-"}, {"--apply", "-", "--dry-run"}}) {
    SCOPED_TRACE(command.front());
    const CliRun run = run_cli(command, dir.path(), "07. Sky\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, kError);
    EXPECT_EQ(run.out, "");
  }
  PtyOptions options = program_options(dir);
  options.capture_stderr = true;
  PtyTerminal term(options);
  EXPECT_TRUE(refused_to_start(term));
  EXPECT_EQ(term.stderr_text(), kError);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"ELMA.RES", "Elma.res"}));
  EXPECT_EQ(read_file_bytes(dir.file("ELMA.RES")), upper);
  EXPECT_EQ(read_file_bytes(dir.file("Elma.res")), mixed);
}

// --list, --apply and its dry run in dir refuse what they are given at
// once, without a terminal (a program that opened a FIFO would wait on it
// for good): status 1, error as the one line, nothing on standard output.
void expect_command_line_refused(const TempDir& dir, const std::vector<std::string>& path,
                                 const std::string& error) {
  for (std::vector<std::string> command : {std::vector<std::string>{"--list"},
                                           {"--apply", "names.txt"},
                                           {"--apply", "names.txt", "--dry-run"}}) {
    command.insert(command.end(), path.begin(), path.end());
    SCOPED_TRACE(command.front());
    const auto run = start_cli(command, dir.path());
    const std::optional<int> status = run->wait_for(5s);
    ASSERT_TRUE(status) << "still waiting on what it was given";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(run->err(), error);
    EXPECT_EQ(run->out(), "");
  }
}

// A FIFO, a device, a socket, or a folder whose elma.res is a FIFO, given
// as PATH: the menu refuses them before it takes the terminal, with one
// line and status 1, as it refuses a PATH that does not exist (before, it
// showed the failure report and ended with 0). --list and --apply refuse
// the socket and the folder the same way (the FIFO and the device on both
// programs: cli_files_test.cpp).
TEST(Files, APathThatIsNoRegularFileIsRefusedBeforeTheMenu) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(dir.file("folder/elma.res").c_str(), 0600), 0);
  test::write_file_text(dir.file("names.txt"), "07. Sky\n");
  const std::string socket_path = dir.file("socket");
  const int listener = test::bind_socket(socket_path);
  ASSERT_GE(listener, 0) << socket_path;
  struct Case {
    std::string path;
    std::string error;
    bool command_line_too;
  };
  const Case cases[] = {
      {"fifo", "tibrask: fifo: Not a regular file (a FIFO)\n", false},
      {"/dev/zero", "tibrask: /dev/zero: Not a regular file (a character device)\n", false},
      {socket_path, "tibrask: " + socket_path + ": Not a regular file (a socket)\n", true},
      {"folder", "tibrask: folder/elma.res: Not a regular file (a FIFO)\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PtyOptions options = program_options(dir);
    options.argv.push_back(c.path);
    options.capture_stderr = true;
    PtyTerminal term(options);
    EXPECT_TRUE(refused_to_start(term));
    EXPECT_EQ(term.stderr_text(), c.error);
    if (c.command_line_too) expect_command_line_refused(dir, {c.path}, c.error);
  }
  ::close(listener);
}

// An elma.res found without PATH that is no regular file (a FIFO, a link to
// a device, a socket) ends as a missing elma.res does: the menu shows its
// error screen, which a key ends with status 0, and --list and --apply
// refuse it with one line and status 1. Before, the menu showed the
// failure report "Not a regular file" under the title.
TEST(Files, ADefaultElmaResThatIsNoRegularFileEndsAsAMissingOneDoes) {
  enum class Kind { kFifo, kDevice, kSocket };
  struct Case {
    const char* name;
    Kind kind;
    const char* error;
  };
  const Case kCases[] = {
      {"a FIFO", Kind::kFifo, "tibrask: elma.res: Not a regular file (a FIFO)\n"},
      {"a link to /dev/zero", Kind::kDevice,
       "tibrask: elma.res: Not a regular file (a character device)\n"},
      {"a socket", Kind::kSocket, "tibrask: elma.res: Not a regular file (a socket)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::write_file_text(dir.file("names.txt"), "07. Sky\n");
    const std::string file = dir.file("elma.res");
    int listener = -1;
    switch (c.kind) {
      case Kind::kFifo:
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        break;
      case Kind::kDevice:
        fs::create_symlink("/dev/zero", file);
        break;
      case Kind::kSocket:
        listener = test::bind_socket(file);
        ASSERT_GE(listener, 0) << file;
        break;
    }
    PtyTerminal term(program_options(dir));
    ASSERT_TRUE(wait_for_error_screen(term));
    term.send("x");
    EXPECT_TRUE(ended_cleanly(term));
    expect_command_line_refused(dir, {}, c.error);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"elma.res", "names.txt"}));
    if (listener >= 0) ::close(listener);
  }
}

}  // namespace
}  // namespace tibrask::e2e
