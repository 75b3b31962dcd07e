// The command line and the standard streams on Unix: arguments are bytes,
// taken as UTF-8, and streams never translate line ends.
#include "platform/host.hpp"

namespace tibrask {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(text); }

std::string path_to_utf8(const std::filesystem::path& path) { return path.string(); }

void use_binary_stdio() {}

// A terminal outlives the program, with what it printed.
void hold_window_for_reading() {}

}  // namespace tibrask
