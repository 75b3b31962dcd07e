// What the real program's messages write when they quote text from
// outside: run without a terminal, with the streams captured. Built a second
// time for tibrask.exe under wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/cli_folders.hpp"
#include "tests/e2e/cli_run.hpp"
#include "tests/support/files.hpp"
#include "tests/support/printable_check.hpp"

namespace tibrask::e2e {
namespace {

namespace fs = std::filesystem;
using test::write_file_text;

#ifdef TIBRASK_WINE
constexpr bool kUnderWine = true;
#else
constexpr bool kUnderWine = false;
#endif

// A message that quotes outside text: the text and what standard error
// shows. Names that Windows cannot hold, and bytes that are not UTF-8 (a
// Windows command line is UTF-16), are tried on Unix alone.
struct MessageCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string input;
  int status;
  std::string err;
  bool unix_only = false;
};

const MessageCase kMessageCases[] = {
    {"ESC in a PATH",
     {"--list", "no\x1B[31mthere"},
     "",
     1,
     "tibrask: no\\x1B[31mthere: No such file or directory\n"},
    {"a C1 control in a PATH",
     {"--list", "x\xC2\x9B[2J"},
     "",
     1,
     "tibrask: xU+009B[2J: No such file or directory\n"},
    {"DEL in a list file's name",
     {"--apply", "a\x7F.txt"},
     "",
     1,
     "tibrask: a\\x7F.txt: No such file or directory\n"},
    {"a C1 control in a list line",
     {"--apply", "-"},
     "01. x\xC2\x9Bx\n",
     1,
     "tibrask: standard input:1: control character U+009B is not in code page 437 (column 6)\n"
     "tibrask: standard input: 1 bad line; nothing written\n"},
    {"BEL in a list line",
     {"--apply", "-", "-n"},
     "01. a\x07\n",
     1,
     "tibrask: standard input:1: control character U+0007 in the name; write the byte as \\x07 "
     "(column 6)\ntibrask: standard input: 1 bad line; nothing written\n"},
    {"DEL in a list line",
     {"--apply", "-"},
     "01. a\x7F\n",
     1,
     "tibrask: standard input:1: control character U+007F in the name; write the byte as \\x7F "
     "(column 6)\ntibrask: standard input: 1 bad line; nothing written\n"},
    {"ESC in an unknown option",
     {"--x\x1B[2J"},
     "",
     2,
     std::string("tibrask: unrecognized option '--x\\x1B[2J'\n") + kUsageHint},
    {"a C1 control as a short option",
     {"-\xC2\x9B"},
     "",
     2,
     std::string("tibrask: invalid option -- 'U+009B'\n") + kUsageHint},
    {"BEL in an argument too many",
     {"a", "b\x07"},
     "",
     2,
     std::string("tibrask: too many arguments at 'b\\x07'\n") + kUsageHint},
    {"a PATH that is not UTF-8",
     {"--list", "bad\xFF\xFE.res"},
     "",
     1,
     "tibrask: bad\\xFF\\xFE.res: No such file or directory\n",
     true},
    {"an option that is not UTF-8",
     {"--\xFF"},
     "",
     2,
     std::string("tibrask: unrecognized option '--\\xFF'\n") + kUsageHint,
     true},
    {"a folder named with ESC, its elma.res joined",
     {"--list", "dir\x1B[31m"},
     "",
     1,
     "tibrask: dir\\x1B[31m/elma.res: No such file or directory\n",
     true},
    {"a list file named with controls, in each of its messages",
     {"--apply", "list\x1B]0;x\x07.txt"},
     "",
     1,
     "tibrask: list\\x1B]0;x\\x07.txt:1: no entry 99; the entries are 01 to 55\n"
     "tibrask: list\\x1B]0;x\\x07.txt: 1 bad line; nothing written\n",
     true},
};

// No message writes a control character (C0 other than the line end, DEL,
// C1) or a byte outside UTF-8: each shows as text instead.
TEST(CliMessages, NeverWriteControlCharacters) {
  for (const MessageCase& c : kMessageCases) {
    if (kUnderWine && c.unix_only) continue;
    SCOPED_TRACE(c.what);
    OptionsDir dir;
    if (!kUnderWine) {
      fs::create_directory(dir.dir.file("dir\x1B[31m"));
      write_file_text(dir.dir.file("list\x1B]0;x\x07.txt"), "99. Nowhere\n");
    }
    const CliRun run = run_cli(c.arguments, dir.dir.path(), c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err) << test::first_unprintable(run.err);
    EXPECT_EQ(test::first_unprintable(run.err), "");
  }
}

}  // namespace
}  // namespace tibrask::e2e
