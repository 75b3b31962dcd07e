// Tibrask: renames the built-in level names inside elma.res.
#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/main_flow.hpp"
#include "platform/byte_file.hpp"
#include "platform/console.hpp"
#include "platform/host.hpp"
#include "platform/stop.hpp"
#include "platform/system_console.hpp"

// Runs the editor on the console; the console is given back before a stop
// request ends the process.
int main() {
  using namespace tibrask;
  std::setlocale(LC_ALL, "");
  use_binary_stdio();
  if (const std::string problem = console_problem(); !problem.empty()) {
    std::fprintf(stderr, "tibrask: %s\n", problem.c_str());
    return 1;
  }
  install_stop_handlers();

  int status = 1;
  std::string failure;
  try {
    ByteFile files;
    const std::unique_ptr<ConsoleBackend> backend = open_system_console();
    TextConsole console(*backend);
    status = run_program(console, files, path_from_utf8(kDefaultResourceFile));
  } catch (const FatalError& error) {
    failure = error.message;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "tibrask: %s\n", failure.c_str());
    return 1;
  }
  // A stop request ends the program only now, after any save has finished.
  if (const int request = pending_stop(); request != 0) end_by_stop(request);
  return status;
}
