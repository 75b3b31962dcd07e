// Tibrask: renames the built-in level names inside a resource file, in a
// full-screen menu or, without one, through a text list of the names.
#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "app/command_line.hpp"
#include "app/list_apply.hpp"
#include "app/main_flow.hpp"
#include "app/resource_path.hpp"
#include "platform/byte_file.hpp"
#include "platform/console_backend.hpp"
#include "platform/fatal_error.hpp"
#include "platform/host.hpp"
#include "platform/stop.hpp"
#include "platform/text_console.hpp"
#include "platform/text_output.hpp"

namespace {

// Prints the renames the menu could not save on standard error, as a name
// list that --apply takes, and keeps the window that shows them open.
void print_unsaved(const tibrask::ResourcePath& resource, const std::string& lines) {
  tibrask::write_text(stderr, "# tibrask: these renames were not saved to " + resource.shown +
                                  " (tibrask --apply takes this list)\n" + lines);
  std::fflush(stderr);
  tibrask::hold_window_for_reading();
}

// Runs the editor on the console; the console is given back before a stop
// request ends the process.
int run_menu(const tibrask::ResourcePath& resource) {
  using namespace tibrask;
  std::setlocale(LC_ALL, "");
  if (const std::string problem = console_problem(); !problem.empty()) {
    report(stderr, problem);
    return 1;
  }
  install_stop_handlers();

  ProgramEnd end;
  bool ended = false;  // run_program returned: the program ran its course
  std::string failure;
  try {
    ByteFile files;
    const std::unique_ptr<ConsoleBackend> backend = open_system_console();
    TextConsole console(*backend, kReportPause);
    end = run_program(console, files, resource.path);
    ended = true;
  } catch (const FatalError& error) {
    failure = error.message;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // The console is ours no longer: nothing typed may be lost with it.
  if (!end.unsaved.empty()) print_unsaved(resource, end.unsaved);
  if (!failure.empty()) {
    report(stderr, failure);
    return 1;
  }
  // A stop request ends the program only now, after any save has finished.
  if (const int request = pending_stop(); request != 0) end_by_stop(request);
  return ended ? 0 : 1;
}

}  // namespace

// Reads the command line and runs what it asks for: the texts, --defaults,
// --list and --apply without touching the console, the menu otherwise.
int main(int argc, char** argv) {
  using namespace tibrask;
  open_closed_standard_streams();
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
    case Command::Action::kDefaults:
      return run_defaults(streams);
    default:
      break;
  }
  const ResourcePath resource =
      resolve_resource(command.path, command.action == Command::Action::kMenu);
  if (!resource.error.empty()) {
    report(stderr, resource.error);
    return 1;
  }
  if (command.action == Command::Action::kList) return run_list(resource, streams);
  if (command.action == Command::Action::kApply) {
    return run_apply(resource, command.names_file, streams,
                     command.dry_run ? ApplyMode::kDryRun : ApplyMode::kSave);
  }
  return run_menu(resource);
}
