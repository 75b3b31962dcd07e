// Running tibrask.exe under wine: the loader, and the settings every run
// passes on to it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace tibrask::e2e {

// The wine loader; the program under test (kProgram) is tibrask.exe.
inline constexpr const char* kWine = TIBRASK_WINE;

// The wine settings passed on to the program: the prefix and server of the
// run (tools/test_windows.sh makes them), and quiet logs.
inline std::vector<std::string> wine_environment() {
  std::vector<std::string> env = {"WINEDEBUG=-all"};
  for (const char* name : {"WINEPREFIX", "WINEDLLOVERRIDES", "WINESERVER"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

// The Windows path of a Unix one: wine's drive Z: is the root.
inline std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

}  // namespace tibrask::e2e
