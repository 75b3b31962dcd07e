// The two programs one beside the other: tibrask.exe under wine and the
// Linux program built beside the tests, for the tests where they meet.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/program.hpp"
#include "tests/e2e/wine.hpp"

namespace tibrask::e2e {

// The Linux program, built beside the tests.
inline constexpr const char* kLinuxProgram = TIBRASK_LINUX_BINARY;

// The command line that runs a program (the exe under wine, or the Linux
// one) with arguments.
inline std::vector<std::string> program_command(bool windows,
                                                const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = windows ? std::vector<std::string>{kWine, kProgram}
                                          : std::vector<std::string>{kLinuxProgram};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

}  // namespace tibrask::e2e
