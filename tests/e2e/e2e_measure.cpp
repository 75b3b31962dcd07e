// Measures the real program in the pseudo-terminal: the bytes it writes for
// the error screen, the bytes one Down key costs in the menu, and the CPU
// time it spends idle in the menu for ten seconds.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "table/sample.hpp"
#include "tests/e2e/program.hpp"

namespace tibrask::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdle = 10s;

// User plus system CPU seconds of process pid so far, from /proc/PID/stat
// (clock-tick resolution); -1 when it cannot be read.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  // Through rdbuf, not istreambuf_iterator, on which GCC 12 warns falsely of
  // a null dereference inside libstdc++.
  std::ostringstream contents;
  contents << in.rdbuf();
  const std::string stat = contents.str();
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // After the command name: state is field 3, utime field 14, stime field 15.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) utime = std::stoull(field);
    if (index == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU seconds process pid has run so far by the scheduler's nanosecond
// count (/proc/PID/schedstat); -1 when the kernel keeps none.
double scheduled_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long nanoseconds = 0;
  if (!(in >> nanoseconds)) return -1;
  return static_cast<double>(nanoseconds) / 1e9;
}

// Reports a failed wait and gives the exit code for main.
int failed(const ::testing::AssertionResult& result) {
  std::cerr << result.message() << "\n";
  return 1;
}

// (a) The bytes written from the start until the error screen stands and is quiet.
int measure_error_screen() {
  TempDir dir;
  PtyTerminal term(program_options(dir));
  if (auto r = term.wait_for_text(4, 30, "Press any key to quit"); !r) return failed(r);
  term.wait_quiet(500ms);
  std::cout << "(a) error screen: " << term.bytes_total() << " bytes\n    "
            << escape_bytes(term.output()) << "\n";
  term.send(" ");
  term.wait_exit();
  return 0;
}

// (b) and (c): the menu on a sample file.
int measure_menu() {
  TempDir dir;
  write_sample(dir.file("elma.res"), SampleOptions{});
  PtyTerminal term(program_options(dir));
  const auto highlighted = [&](int row) {
    return term.cell(row, 3).foreground == 15 && term.text(row, 3, 3) == (row == 2 ? "01." : "02.");
  };
  if (auto r = term.wait_for([&] { return highlighted(2); }, "the menu"); !r) return failed(r);
  term.wait_quiet(500ms);
  const std::size_t whole = term.bytes_total();

  term.mark();
  term.send_key(VTERM_KEY_DOWN);
  if (auto r = term.wait_for([&] { return highlighted(3); }, "item 2 highlighted"); !r) {
    return failed(r);
  }
  term.wait_quiet(500ms);
  std::cout << "(b) one Down key in the menu: " << term.bytes_since_mark() << " bytes (" << whole
            << " bytes from the start to the complete menu)\n    "
            << escape_bytes(term.output_since_mark()) << "\n";

  const double before = cpu_seconds(term.pid());
  const double scheduled_before = scheduled_seconds(term.pid());
  term.mark();
  term.pump_for(kIdle);
  const double after = cpu_seconds(term.pid());
  const double scheduled_after = scheduled_seconds(term.pid());
  std::cout << "(c) CPU time idle in the menu for " << kIdle.count() << " s: " << (after - before)
            << " s user + system (" << after
            << " s since the start); scheduler: " << (scheduled_after - scheduled_before) << " s; "
            << term.bytes_since_mark() << " bytes written meanwhile\n";
  term.send("\x1b");
  term.wait_exit();
  return 0;
}

}  // namespace
}  // namespace tibrask::e2e

int main() {
  const int a = tibrask::e2e::measure_error_screen();
  const int bc = tibrask::e2e::measure_menu();
  return a != 0 || bc != 0 ? 1 : 0;
}
