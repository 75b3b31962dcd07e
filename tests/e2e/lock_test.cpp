// Runs of the real program that read the 55 fields (--list) beside runs
// that save them (--apply): a read takes the file's lock shared, so it
// waits for a save in progress and never sees half of one, while readers
// never hold each other up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "table/name_list.hpp"
#include "table/name_table.hpp"
#include "tests/e2e/menu_driver.hpp"
#include "tests/e2e/program.hpp"
#include "tests/support/child_process.hpp"

namespace tibrask::e2e {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

// What the runs are given: no TERM, and a sanitized program that cannot
// look for leaks while strace traces it.
test::CommandSetup no_terminal(const std::string& input = "") {
  return {.input = input, .env = {"TERM", "ASAN_OPTIONS=detect_leaks=0"}};
}

// The table with all 55 entries named name.
LevelNameTable all_named(const std::string& name) {
  LevelNameTable table;
  for (int k = 1; k <= kEntryCount; ++k) table.set_name(k, name);
  return table;
}

// The program's --apply run on elma.res with list as standard input, each
// write of the save held up by strace for 2 ms: the save spends most of its
// time with some fields written and the rest not yet.
std::vector<std::string> slow_apply() {
  return {kStrace,  "-f",
          "-o",     "/dev/null",
          "-e",     "trace=pwrite64",
          "-e",     "inject=pwrite64:delay_enter=2000",
          kProgram, "--apply",
          "-"};
}

// Why strace cannot delay calls here, or "" when it can.
std::string strace_problem() {
  if (!std::filesystem::exists(kStrace)) return "no strace (Debian: strace)";
  TempDir dir;
  test::BackgroundRun probe(
      {kStrace, "-o", "/dev/null", "-e", "inject=getpid:delay_enter=1", "/bin/true"}, dir.path(),
      no_terminal());
  return probe.wait() == 0 ? "" : "strace cannot trace here";
}

// Saves alternate between all "A" and all "B" while a --list loop and a
// --dry-run loop read the file: every read sees one of the two tables, each
// ends well, and both loops get reads through between the saves.
TEST(Lock, ReadsNeverSeeHalfASave) {
  if (const std::string problem = strace_problem(); !problem.empty()) GTEST_SKIP() << problem;
  constexpr int kSaves = 8;
  SampleDir sample;
  const std::string list_a = format_name_list(all_named("A"));
  const std::string list_b = format_name_list(all_named("B"));
  ASSERT_EQ(
      test::run_command({kProgram, "--apply", "-"}, sample.dir.path(), no_terminal(list_a)).status,
      0);

  std::atomic<bool> saving{true};
  std::vector<int> save_statuses;
  std::thread saver([&] {
    for (int i = 0; i < kSaves; ++i) {
      const std::string& list = i % 2 == 0 ? list_b : list_a;
      save_statuses.push_back(
          test::run_command(slow_apply(), sample.dir.path(), no_terminal(list)).status);
    }
    saving = false;
  });

  // A reader: its command, its input, and whether what it printed comes
  // from one whole table. --list prints one of the two lists; a dry run of
  // the all-"A" list reports no change or all 55.
  struct Reader {
    std::vector<std::string> command;
    std::string input;
    std::function<bool(const std::string&)> whole;
  };
  const auto lines = [](const std::string& text) { return std::ranges::count(text, '\n'); };
  const Reader readers[] = {
      {{kProgram, "--list"},
       "",
       [&](const std::string& out) { return out == list_a || out == list_b; }},
      {{kProgram, "--apply", "-", "--dry-run"},
       list_a,
       [&](const std::string& out) { return lines(out) == 0 || lines(out) == kEntryCount; }},
  };
  struct Tally {
    int reads = 0;
    int mixed = 0;
    int failed = 0;
    std::string first_bad;
  };
  Tally tallies[std::size(readers)];
  auto read_while_saving = [&](const Reader& reader, Tally& tally) {
    while (saving) {
      const test::CommandRun run =
          test::run_command(reader.command, sample.dir.path(), no_terminal(reader.input));
      ++tally.reads;
      if (run.status != 0) {
        ++tally.failed;
        if (tally.first_bad.empty()) tally.first_bad = run.err;
      } else if (!reader.whole(run.out)) {
        ++tally.mixed;
        if (tally.first_bad.empty()) tally.first_bad = run.out;
      }
    }
  };
  std::thread second_reader(read_while_saving, std::cref(readers[1]), std::ref(tallies[1]));
  read_while_saving(readers[0], tallies[0]);
  second_reader.join();
  saver.join();

  EXPECT_EQ(save_statuses, std::vector<int>(kSaves, 0));
  for (std::size_t i = 0; i < std::size(readers); ++i) {
    SCOPED_TRACE(readers[i].command.back());
    const Tally& tally = tallies[i];
    EXPECT_EQ(tally.mixed, 0) << "of " << tally.reads << " reads; the first:\n" << tally.first_bad;
    EXPECT_EQ(tally.failed, 0) << tally.first_bad;
    EXPECT_GE(tally.reads, kSaves / 2) << "the reads did not get through between the saves";
  }
}

}  // namespace
}  // namespace tibrask::e2e
