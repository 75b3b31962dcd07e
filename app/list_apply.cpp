#include "app/list_apply.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/byte_file.hpp"
#include "platform/fatal_error.hpp"
#include "platform/host.hpp"
#include "platform/stop.hpp"
#include "platform/text_output.hpp"
#include "table/name_list.hpp"
#include "table/name_table.hpp"

namespace tibrask {
namespace {

constexpr std::string_view kNoSuchFile = "No such file or directory";
// A name list is a few kilobytes; anything far larger is not one (and a
// device such as /dev/zero must not be read for ever).
constexpr std::size_t kMaxListBytes = std::size_t{1} << 20;
constexpr std::string_view kStandardInputName = "standard input";

// Writes "tibrask: text" and a line end to stream.
void report(std::FILE* stream, std::string_view text) {
  write_text(stream, "tibrask: " + std::string(text) + "\n");
}

// The message for a path that names nothing or whose status could not be
// had, or "" when it names a file or a folder.
std::string path_problem(const PathStatus& status, std::string_view shown) {
  if (status.type == PathStatus::Type::kMissing) {
    return std::string(shown) + ": " + std::string(kNoSuchFile);
  }
  if (status.type == PathStatus::Type::kError) return std::string(shown) + ": " + status.error;
  return "";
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
  if (names_file == "-") {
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
  if (std::string problem = path_problem(status, names_file); !problem.empty()) {
    return {"", problem};
  }
  if (status.type == PathStatus::Type::kDirectory) return {"", names_file + ": Is a directory"};
  std::ifstream file(openable_path(path), std::ios::binary);
  if (!file) return {"", names_file + ": cannot be opened: " + std::strerror(errno)};
  ListText list = read_limited(names_file, [&file](char* buffer, std::size_t size) {
    file.read(buffer, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(file.gcount());
  });
  if (list.error.empty() && file.bad()) list.error = names_file + ": read error";
  return list;
}

// The table of the resource file and where it lies; reports a missing table.
struct LoadedTable {
  LevelNameTable table;
  FilePosition base = 0;
  bool found = false;
};

// Searches and loads the resource file; may throw FatalError.
LoadedTable load_resource(ByteFile& files, const ResourcePath& resource, std::FILE* err) {
  LoadedTable loaded;
  const std::optional<FilePosition> base = find_table(files, resource.path);
  if (!base) {
    report(err, resource.shown + ": no level-name table found");
    return loaded;
  }
  loaded.table = load_names(files, resource.path, *base);
  loaded.base = *base;
  loaded.found = true;
  return loaded;
}

// Saves the changed table. A stop request (a signal) that arrives during the
// save is held until the save is done; a file-size limit becomes a write
// error instead of killing the program half-way.
void save_holding_stops(ByteFile& files, const ResourcePath& resource, const LoadedTable& loaded,
                        const LevelNameTable& table) {
  install_stop_handlers();
  save_names(files, resource.path, table, loaded.base);
}

// Applies list to the loaded table and saves it when every line is good;
// the exit status.
int apply_list(ByteFile& files, const ResourcePath& resource, const LoadedTable& loaded,
               const ListText& list, std::string_view source, Streams streams) {
  const AppliedList applied = apply_name_list(loaded.table, list.text);
  int errors = 0;
  for (const ListDiagnostic& diagnostic : applied.diagnostics) {
    report(streams.err, describe_diagnostic(source, diagnostic));
    if (diagnostic.kind == ListDiagnostic::Kind::kError) ++errors;
  }
  if (errors != 0) {
    report(streams.err, std::string(source) + ": " + std::to_string(errors) +
                            (errors == 1 ? " bad line" : " bad lines") + "; nothing written");
    return 1;
  }
  // Nothing to change: the file is left alone, not even rewritten.
  if (applied.changes.empty()) return 0;
  save_holding_stops(files, resource, loaded, applied.table);
  std::string text;
  for (const NameChange& change : applied.changes) text += describe_change(change) + '\n';
  return print_output(text, streams);
}

}  // namespace

int print_output(std::string_view text, Streams streams) {
  if (!write_text(streams.out, text)) {
    report(streams.err, std::string("standard output: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

ResourcePath resolve_resource(const std::optional<std::string>& path) {
  if (!path) return {path_from_utf8(kDefaultResourceFile), std::string(kDefaultResourceFile), ""};
  ResourcePath resource{path_from_argument(*path), "", ""};
  resource.shown = path_to_utf8(resource.path);
  const PathStatus status = path_status(resource.path);
  resource.error = path_problem(status, resource.shown);
  if (status.type == PathStatus::Type::kDirectory) {
    resource.path /= path_from_utf8(kDefaultResourceFile);
    resource.shown = path_to_utf8(resource.path);
    resource.error = path_problem(path_status(resource.path), resource.shown);
  }
  return resource;
}

int run_list(const ResourcePath& resource, Streams streams) {
  try {
    ByteFile files;
    const LoadedTable loaded = load_resource(files, resource, streams.err);
    if (!loaded.found) return 1;
    return print_output(format_name_list(loaded.table), streams);
  } catch (const FatalError& failure) {
    report(streams.err, resource.shown + ": " + failure.message);
    return 1;
  }
}

int run_apply(const ResourcePath& resource, const std::string& names_file, Streams streams) {
  const ListText list = read_name_list(names_file, streams.in);
  if (!list.error.empty()) {
    report(streams.err, list.error);
    return 1;
  }
  const std::string_view source = names_file == "-" ? kStandardInputName : names_file;
  int status = 1;
  try {
    ByteFile files;
    const LoadedTable loaded = load_resource(files, resource, streams.err);
    if (loaded.found) status = apply_list(files, resource, loaded, list, source, streams);
  } catch (const FatalError& failure) {
    report(streams.err, resource.shown + ": " + failure.message);
    status = 1;
  }
  if (const int request = pending_stop(); request != 0) end_by_stop(request);
  return status;
}

}  // namespace tibrask
