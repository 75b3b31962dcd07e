// Tibrask: renames the built-in level names inside a resource file, in a
// full-screen menu or, without one, through a text list of the names.
#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "app/arguments.hpp"
#include "app/list_apply.hpp"
#include "app/main_flow.hpp"
#include "platform/byte_file.hpp"
#include "platform/console.hpp"
#include "platform/fatal_error.hpp"
#include "platform/host.hpp"
#include "platform/stop.hpp"
#include "platform/system_console.hpp"
#include "platform/text_output.hpp"

namespace {

// Writes "tibrask: message" and a line end on standard error.
void report_error(std::string_view message) {
  tibrask::write_text(stderr, "tibrask: " + std::string(message) + "\n");
}

// Runs the editor on the console; the console is given back before a stop
// request ends the process.
int run_menu(const std::filesystem::path& path) {
  using namespace tibrask;
  std::setlocale(LC_ALL, "");
  if (const std::string problem = console_problem(); !problem.empty()) {
    report_error(problem);
    return 1;
  }
  install_stop_handlers();

  int status = 1;
  std::string failure;
  try {
    ByteFile files;
    const std::unique_ptr<ConsoleBackend> backend = open_system_console();
    TextConsole console(*backend);
    status = run_program(console, files, path);
  } catch (const FatalError& error) {
    failure = error.message;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) {
    report_error(failure);
    return 1;
  }
  // A stop request ends the program only now, after any save has finished.
  if (const int request = pending_stop(); request != 0) end_by_stop(request);
  return status;
}

}  // namespace

// Reads the command line and runs what it asks for: the texts, --list and
// --apply without touching the console, the menu otherwise.
int main(int argc, char** argv) {
  using namespace tibrask;
  use_binary_stdio();
  const Command command = parse_command_line(utf8_arguments(argc, argv));
  const Streams streams{stdin, stdout, stderr};
  switch (command.action) {
    case Command::Action::kUsageError:
      write_text(stderr, usage_error_text(command.problem));
      return 2;
    case Command::Action::kHelp:
      return print_output(help_text(), streams);
    case Command::Action::kVersion:
      return print_output(version_text(), streams);
    default:
      break;
  }
  const ResourcePath resource = resolve_resource(command.path);
  if (!resource.error.empty()) {
    report_error(resource.error);
    return 1;
  }
  if (command.action == Command::Action::kList) return run_list(resource, streams);
  if (command.action == Command::Action::kApply) {
    return run_apply(resource, command.names_file, streams);
  }
  return run_menu(resource.path);
}
