#include "app/list_apply.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "app/resource_path.hpp"
#include "platform/byte_file.hpp"
#include "platform/fatal_error.hpp"
#include "platform/host.hpp"
#include "platform/stop.hpp"
#include "platform/text.hpp"
#include "platform/text_output.hpp"
#include "table/load_save.hpp"
#include "table/name_list.hpp"
#include "table/name_table.hpp"

namespace tibrask {
namespace {

// A name list is a few kilobytes; anything far larger is not one (and a
// device such as /dev/zero must not be read for ever).
constexpr std::size_t kMaxListBytes = std::size_t{1} << 20;
constexpr std::string_view kStandardInputName = "standard input";

// "tibrask: text" and a line end, text as printable_text shows it.
std::string message_line(std::string_view text) {
  return "tibrask: " + printable_text(text) + "\n";
}

// What reading a name list gave: its text, or the whole error message.
struct ListText {
  std::string text;
  std::string error;
};

// Reads at most kMaxListBytes + 1 bytes through read(buffer, size), which
// returns how many it got (0 at the end); too long a text is an error.
template <typename Read>
ListText read_limited(std::string_view shown, Read read) {
  ListText result;
  std::vector<char> buffer(64 * 1024);
  while (result.text.size() <= kMaxListBytes) {
    const std::size_t got = read(buffer.data(), buffer.size());
    if (got == 0) return result;
    result.text.append(buffer.data(), got);
  }
  result.error = std::string(shown) + ": longer than a name list can be (over 1 MiB)";
  return result;
}

// The name list from names_file, or from in for "-".
ListText read_name_list(const std::string& names_file, std::FILE* in) {
  const std::string shown = printable_text(names_file);
  if (names_file == "-") {
    // Typed on a console: characters up to the console's end of input.
    if (TypedText typed = read_typed_text(in, kMaxListBytes); typed.console) {
      if (typed.failed) return {"", std::string(kStandardInputName) + ": " + std::strerror(errno)};
      if (typed.text.size() > kMaxListBytes) {
        return {"",
                std::string(kStandardInputName) + ": longer than a name list can be (over 1 MiB)"};
      }
      return {std::move(typed.text), ""};
    }
    ListText list = read_limited(kStandardInputName, [in](char* buffer, std::size_t size) {
      return std::fread(buffer, 1, size, in);
    });
    if (list.error.empty() && std::ferror(in) != 0) {
      list.error = std::string(kStandardInputName) + ": " + std::strerror(errno);
    }
    return list;
  }
  const std::filesystem::path path = path_from_argument(names_file);
  const PathStatus status = path_status(path);
  if (std::string problem = path_problem(status, shown); !problem.empty()) return {"", problem};
  if (status.type == PathStatus::Type::kDirectory) return {"", shown + ": Is a directory"};
  TextFile file = read_text_file(openable_path(path), kMaxListBytes);
  if (!file.error.empty()) return {"", shown + ": " + file.error};
  if (file.text.size() > kMaxListBytes) {
    return {"", shown + ": longer than a name list can be (over 1 MiB)"};
  }
  return {std::move(file.text), ""};
}

// The table found, or nothing once it is reported that there is none.
std::optional<FoundTable> reported_if_missing(std::optional<FoundTable> found,
                                              const ResourcePath& resource, std::FILE* err) {
  if (!found) report(err, resource.shown + ": no level-name table found");
  return found;
}

// Saves the changed table into the file read_table_locked_for_writing left
// open. A stop request (a signal) that arrives during the save is held until
// the save is done; a file-size limit becomes a write error instead of
// killing the program half-way.
void save_holding_stops(ByteFile& files, const FoundTable& loaded, const LevelNameTable& table) {
  install_stop_handlers();
  LevelNameTable expected = loaded.table;
  write_names(files, loaded.base, table, expected);
  files.close_all();
}

// What an --apply run has to say once the file is closed: the messages for
// standard error, the report of the changes for standard output, and
// whether the changes were saved.
struct ApplyOutcome {
  int status = 1;
  std::string messages;
  std::string report;
  bool saved = false;
};

// Applies list to the loaded table and saves it when every line is good
// (in a dry run, never). Writes to no stream: a stream that blocks must not
// keep the file locked.
ApplyOutcome apply_list(ByteFile& files, const FoundTable& loaded, const ListText& list,
                        std::string_view source, std::string_view shown, ApplyMode mode) {
  const AppliedList applied = apply_name_list(loaded.table, list.text);
  ApplyOutcome outcome;
  for (const std::string& line : describe_diagnostics(source, applied.diagnostics)) {
    outcome.messages += message_line(line);
  }
  if (!applied.ok()) {
    const auto errors = std::ranges::count(applied.diagnostics, ListDiagnostic::Kind::kError,
                                           &ListDiagnostic::kind);
    outcome.messages +=
        message_line(printable_text(source) + ": " + std::to_string(errors) +
                     (errors == 1 ? " bad line" : " bad lines") + "; nothing written");
    return outcome;
  }
  outcome.status = 0;
  // Nothing to change: the file is left alone, not even rewritten.
  if (applied.changes.empty()) return outcome;
  if (mode == ApplyMode::kSave) {
    try {
      save_holding_stops(files, loaded, applied.table);
    } catch (const FatalError& failure) {
      outcome.status = 1;
      outcome.messages += message_line(std::string(shown) + ": " + failure.message);
      return outcome;
    }
    outcome.saved = true;
  }
  for (const NameChange& change : applied.changes) outcome.report += describe_change(change) + '\n';
  return outcome;
}

}  // namespace

int print_output(std::string_view text, Streams streams) {
  if (!write_text(streams.out, text)) {
    report(streams.err, std::string("standard output: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

void report(std::FILE* stream, std::string_view text) { write_text(stream, message_line(text)); }

int run_list(const ResourcePath& resource, Streams streams) {
  try {
    ByteFile files;
    const std::optional<FoundTable> found = reported_if_missing(
        read_table_read_only(files, resource.path, kLockWait), resource, streams.err);
    if (!found) return 1;
    return print_output(format_name_list(found->table), streams);
  } catch (const FatalError& failure) {
    report(streams.err, resource.shown + ": " + failure.message);
    return 1;
  }
}

int run_apply(const ResourcePath& resource, const std::string& names_file, Streams streams,
              ApplyMode mode) {
  const ListText list = read_name_list(names_file, streams.in);
  if (!list.error.empty()) {
    report(streams.err, list.error);
    return 1;
  }
  const std::string_view source = names_file == "-" ? kStandardInputName : names_file;
  ApplyOutcome outcome;
  {
    ByteFile files;
    try {
      const std::optional<FoundTable> found =
          mode == ApplyMode::kDryRun
              ? read_table_read_only(files, resource.path, kLockWait)
              : read_table_locked_for_writing(files, resource.path, kLockWait);
      if (found) {
        outcome = apply_list(files, *found, list, source, resource.shown, mode);
      } else {
        outcome.messages = message_line(resource.shown + ": no level-name table found");
      }
    } catch (const FatalError& failure) {
      outcome.messages += message_line(resource.shown + ": " + failure.message);
      outcome.status = 1;
    }
    // The file is closed and its lock released here, before any message.
  }
  const auto tell = [&] {
    write_text(streams.err, outcome.messages);
    if (!write_text(streams.out, outcome.report)) {
      const std::string reason = std::strerror(errno);
      report(streams.err, outcome.saved
                              ? "the names were saved to " + resource.shown +
                                    ", but the report of the changes could not be written: "
                                    "standard output: " +
                                    reason
                              : "standard output: " + reason);
      outcome.status = outcome.saved ? kSavedReportLost : 1;
    }
  };
  // Once the names are saved, a closed pipe must not end the program
  // unheard, as a filter's would: the report is lost, and that is told.
  if (outcome.saved) {
    with_closed_pipe_as_error(tell);
  } else {
    tell();
  }
  if (const int request = pending_stop(); request != 0) end_by_stop(request);
  return outcome.status;
}

int run_defaults(Streams streams) {
  return print_output(format_name_list(default_name_table()), streams);
}

}  // namespace tibrask
