// --apply, its dry run and --defaults on real files, with the three streams
// captured in files, and the messages they write.
#include "app/list_apply.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "tests/support/files.hpp"
#include "tests/support/printable_check.hpp"

namespace tibrask {
namespace {

namespace fs = std::filesystem;
using test::read_file_bytes;
using test::read_file_text;
using test::TempDir;
using test::write_file_text;

// What an action returned and wrote.
struct Captured {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs action(streams) with input on the input stream and the other two
// streams going to files in io.
template <typename Action>
Captured capture(const std::string& input, Action action) {
  TempDir io;
  write_file_text(io.file("in"), input);
  std::FILE* in = std::fopen(io.file("in").c_str(), "rb");
  std::FILE* out = std::fopen(io.file("out").c_str(), "wb");
  std::FILE* err = std::fopen(io.file("err").c_str(), "wb");
  Captured captured;
  if (in != nullptr && out != nullptr && err != nullptr)
    captured.status = action(Streams{in, out, err});
  for (std::FILE* stream : {in, out, err}) {
    if (stream != nullptr) std::fclose(stream);
  }
  captured.out = test::lf_line_ends(read_file_text(io.file("out")));
  captured.err = test::lf_line_ends(read_file_text(io.file("err")));
  return captured;
}

// A folder holding a fresh sample elma.res, last written long ago.
struct SampleFolder {
  TempDir dir;
  std::vector<std::uint8_t> bytes = make_sample(SampleOptions{});
  fs::file_time_type written;

  SampleFolder() {
    test::write_file_bytes(dir.file("elma.res"), bytes);
    fs::last_write_time(dir.file("elma.res"),
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    // As the file system keeps it, which may be coarser than what was set.
    written = fs::last_write_time(dir.file("elma.res"));
  }
  ResourcePath resource() const { return {dir.file("elma.res"), "elma.res", ""}; }
  // The file as it is now.
  std::vector<std::uint8_t> now() const { return read_file_bytes(dir.file("elma.res")).value(); }
};

// Applies list from standard input in mode.
Captured apply_input(const SampleFolder& folder, const std::string& list, ApplyMode mode) {
  return capture(list,
                 [&](Streams streams) { return run_apply(folder.resource(), "-", streams, mode); });
}

// A list and what --apply makes of it; the dry run must print the same.
struct DryRunCase {
  const char* what;
  std::string list;
  int status;
  std::string out;
  std::string err;
};

// A dry run reads and checks the list exactly as --apply does and prints
// the same lines, but leaves the file and its modification time alone.
TEST(DryRun, PrintsWhatApplyPrintsAndWritesNothing) {
  const DryRunCase cases[] = {
      {"one change", "07. Sky\n", 0, "07. Hi Flyer -> Sky\n", ""},
      {"changes in entry order", "55. Last\n01. First\n", 0,
       "01. Warm Up -> First\n55. More Levels -> Last\n", ""},
      {"a name cut with a warning", "08. Tiger\n", 0, "08. Tag -> Tig\n",
       "tibrask: standard input:1: warning: 08. name longer than its field of 3 characters, cut "
       "to \"Tig\"\n"},
      {"nothing to change", "07. Hi Flyer\n", 0, "", ""},
      // A name that would let the report read two ways is quoted.
      {"a name holding the arrow", "07. a -> b\n", 0, "07. Hi Flyer -> \"a -> b\"\n", ""},
      {"a name beginning with a space", "07.  Sky\n", 0, "07. Hi Flyer -> \" Sky\"\n", ""},
      {"bad lines still fail", "07. Sky\n99. No\n07. Again\n", 1, "",
       "tibrask: standard input:2: no entry 99; the entries are 01 to 55\n"
       "tibrask: standard input:3: entry 07 is listed again (first on line 1)\n"
       "tibrask: standard input: 2 bad lines; nothing written\n"},
  };
  for (const DryRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SampleFolder dry;
    const Captured shown = apply_input(dry, c.list, ApplyMode::kDryRun);
    EXPECT_EQ(shown.status, c.status);
    EXPECT_EQ(shown.out, c.out);
    EXPECT_EQ(shown.err, c.err);
    EXPECT_TRUE(dry.now() == dry.bytes);
    EXPECT_EQ(fs::last_write_time(dry.dir.file("elma.res")), dry.written);

    const SampleFolder saved;
    const Captured applied = apply_input(saved, c.list, ApplyMode::kSave);
    EXPECT_EQ(applied.status, c.status);
    EXPECT_EQ(applied.out, c.out);
    EXPECT_EQ(applied.err, c.err);
    // The same list really does change the file when it is saved.
    EXPECT_EQ(saved.now() != saved.bytes, !c.out.empty());
  }
}

// A list naming entry 07 10,000 times (9,999 bad lines) gets 22 lines on
// standard error, in a dry run and a save alike: the first 20 errors, one
// line counting the other 9,979, and the count of bad lines. Nothing is
// written.
TEST(Apply, ErrorsPastTheTwentiethAreOnlyCounted) {
  std::string list;
  for (int i = 0; i < 10'000; ++i) list += "07. Sky\n";
  std::string expected = "tibrask: standard input:2: entry 07 is listed again (first on line 1)\n";
  for (int line = 3; line <= 21; ++line) {
    expected += "tibrask: standard input:" + std::to_string(line) +
                ": entry 07 is listed again (first on line 1)\n";
  }
  expected +=
      "tibrask: ... and 9979 more problems in standard input\n"
      "tibrask: standard input: 9999 bad lines; nothing written\n";
  for (const ApplyMode mode : {ApplyMode::kDryRun, ApplyMode::kSave}) {
    SCOPED_TRACE(mode == ApplyMode::kDryRun ? "dry run" : "save");
    const SampleFolder folder;
    const Captured run = apply_input(folder, list, mode);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, expected);
    EXPECT_TRUE(folder.now() == folder.bytes);
  }
}

// A dry run opens the file only to read it: a missing one is not created,
// and one without a table is reported as --apply reports it.
TEST(DryRun, NeverCreatesTheFile) {
  TempDir dir;
  const ResourcePath missing{dir.file("elma.res"), "elma.res", ""};
  const Captured run = capture("07. Sky\n", [&](Streams streams) {
    return run_apply(missing, "-", streams, ApplyMode::kDryRun);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tibrask: elma.res: Path not found\n");
  EXPECT_FALSE(fs::exists(dir.file("elma.res")));

  SampleOptions no_marker;
  no_marker.include_marker = false;
  write_sample(dir.file("elma.res"), no_marker);
  const Captured no_table = capture("07. Sky\n", [&](Streams streams) {
    return run_apply(missing, "-", streams, ApplyMode::kDryRun);
  });
  EXPECT_EQ(no_table.status, 1);
  EXPECT_EQ(no_table.err, "tibrask: elma.res: no level-name table found\n");
  EXPECT_TRUE(read_file_bytes(dir.file("elma.res")) == make_sample(no_marker));
}

// --defaults prints what --list prints for a fresh sample, and applied to a
// renamed file it gives back the sample byte for byte.
TEST(Defaults, ListsTheDefaultNamesAndAppliedBackRestoresThem) {
  const Captured defaults = capture("", [](Streams streams) { return run_defaults(streams); });
  EXPECT_EQ(defaults.status, 0);
  EXPECT_EQ(defaults.err, "");

  const SampleFolder folder;
  const Captured listed =
      capture("", [&](Streams streams) { return run_list(folder.resource(), streams); });
  ASSERT_EQ(listed.status, 0);
  EXPECT_EQ(defaults.out, listed.out);

  ASSERT_EQ(apply_input(folder, "01. One\n12. Twelve\n55. \\x01\\xFF\n", ApplyMode::kSave).status,
            0);
  ASSERT_FALSE(folder.now() == folder.bytes);
  const Captured restored = apply_input(folder, defaults.out, ApplyMode::kSave);
  EXPECT_EQ(restored.status, 0);
  EXPECT_EQ(
      restored.out,
      "01. One -> Warm Up\n12. Twelve -> Islands in the Sky\n55. \\x01\\xFF -> More Levels\n");
  EXPECT_EQ(restored.err, "");
  EXPECT_TRUE(folder.now() == folder.bytes);
}

struct MessageCase {
  const char* what;
  std::string names_file;  // "-": the list below on standard input
  std::string list;
  std::string err;  // the start of what is written on standard error
};

// Messages that quote a list line, a character or a path show every control
// character and every byte outside UTF-8 as text.
TEST(Messages, QuoteOutsideTextPrintably) {
  const MessageCase cases[] = {
      {"a C1 control in a list line", "-", "01. x\xC2\x9Bx\n",
       "tibrask: standard input:1: control character U+009B is not in code page 437 (column 6)\n"},
      {"ESC in a list line", "-", "01. \x1B[2J\n",
       "tibrask: standard input:1: control character U+001B in the name"},
      {"DEL in a list line", "-", "01. a\x7F\n",
       "tibrask: standard input:1: control character U+007F in the name"},
      {"a byte outside UTF-8 in a list line", "-", "01. Caf\xE9\n",
       "tibrask: standard input:1: not valid UTF-8 at column 8\n"},
      {"ESC in the list's file name", "no\x1B[31mlist", "", "tibrask: no\\x1B[31mlist: "},
      {"a C1 control in the list's file name", "list\xC2\x85.txt", "", "tibrask: listU+0085.txt: "},
      {"a line end in the list's file name", "a\r\nb", "", "tibrask: a\\x0D\\x0Ab: "},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SampleFolder folder;
    const Captured run = capture(c.list, [&](Streams streams) {
      return run_apply(folder.resource(), c.names_file, streams, ApplyMode::kDryRun);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    EXPECT_EQ(test::first_unprintable(run.err), "") << run.err;
  }
}

// A resource path is shown printably in every message about it, as named
// and with a folder's elma.res joined to it.
TEST(Messages, ResourcePathsAreShownPrintably) {
  for (const std::string path : {"no\x1B[31mthere", "x\x7F\xC2\x9F", "bad\xFF.res"}) {
    SCOPED_TRACE(::testing::PrintToString(path));
    const ResourcePath resource = resolve_resource(path, false);
    EXPECT_EQ(test::first_unprintable(resource.shown), "") << resource.shown;
    EXPECT_EQ(test::first_unprintable(resource.error), "") << resource.error;
    EXPECT_NE(resource.error, "");
  }
  EXPECT_EQ(resolve_resource(std::string("no\x1B[31mthere"), false).shown, "no\\x1B[31mthere");
  EXPECT_EQ(resolve_resource(std::string("x\x7F\xC2\x9F"), false).shown, "x\\x7FU+009F");
}

}  // namespace
}  // namespace tibrask
