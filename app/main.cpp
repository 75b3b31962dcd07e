// Tibrask: renames the built-in level names inside elma.res.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "app/main_flow.hpp"
#include "platform/byte_file.hpp"
#include "platform/console.hpp"
#include "platform/terminal.hpp"

int main() {
  using namespace tibrask;
  std::setlocale(LC_ALL, "");
  if (const std::string problem = terminal_problem(); !problem.empty()) {
    std::fprintf(stderr, "tibrask: %s\n", problem.c_str());
    return 1;
  }
  install_signal_handlers();

  ProgramEnd end;
  std::string failure;
  // Leaving the try block destroys the terminal backend, which gives the
  // terminal back before any handler below runs or anything is printed.
  try {
    ByteFile files;
    TerminalBackend terminal;
    TextConsole console(terminal, files);
    run_program(console, files);
  } catch (const ProgramEnd& ending) {
    end = ending;
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "unexpected failure";
  }

  if (!failure.empty()) {
    std::fprintf(stderr, "tibrask: %s\n", failure.c_str());
    return 1;
  }
  // A signal ends the program only now, after any save has finished.
  if (const int signal = end.signal != 0 ? end.signal : pending_signal(); signal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return 128 + signal;
  }
  return end.status;
}
