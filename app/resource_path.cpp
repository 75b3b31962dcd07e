#include "app/resource_path.hpp"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/byte_file.hpp"
#include "platform/host.hpp"
#include "platform/text.hpp"

namespace tibrask {
namespace {

constexpr std::string_view kNoSuchFile = "No such file or directory";

// text with the ASCII capitals made small; other bytes stay.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower;
}

// True when path is a regular file or a link to one; a dangling link, a
// folder or a device is not.
bool is_regular(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::status(path, error));
}

// An entry of a folder that may stand for the default file.
struct Match {
  std::string name;
  std::filesystem::path path;
  bool link;
};

// The names in folder equal to the default name ignoring case that are
// regular files or links to one, sorted, one name per file: of two names
// for the same file (the same device and inode, a link or a hard link),
// the one that is no symbolic link is kept, else the first.
std::vector<std::string> matching_names(const std::filesystem::path& folder) {
  std::vector<Match> matches;
  std::error_code error;
  const std::filesystem::path listed = folder.empty() ? std::filesystem::path(".") : folder;
  for (std::filesystem::directory_iterator it(listed, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = path_to_utf8(it->path().filename());
    if (ascii_lower(name) != kDefaultResourceFile || !is_regular(it->path())) continue;
    std::error_code link_error;
    matches.push_back({name, it->path(), it->is_symlink(link_error)});
  }
  std::sort(matches.begin(), matches.end(),
            [](const Match& a, const Match& b) { return a.name < b.name; });
  std::vector<Match> kept;
  for (Match& match : matches) {
    const auto same = std::find_if(kept.begin(), kept.end(), [&match](const Match& other) {
      std::error_code same_error;
      return std::filesystem::equivalent(other.path, match.path, same_error);
    });
    if (same == kept.end()) {
      kept.push_back(std::move(match));
    } else if (same->link && !match.link) {
      *same = std::move(match);
    }
  }
  std::vector<std::string> names;
  for (const Match& match : kept) names.push_back(match.name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

DefaultFile find_default_file(const std::filesystem::path& folder) {
  const std::filesystem::path exact = folder / path_from_utf8(kDefaultResourceFile);
  if (is_regular(exact)) return {exact, ""};
  const std::vector<std::string> names = matching_names(folder);
  if (names.empty()) return {exact, ""};
  if (names.size() == 1) return {folder / path_from_utf8(names.front()), ""};
  std::string listed;
  for (const std::string& name : names) {
    listed +=
        (listed.empty() ? "" : ", ") + printable_text(path_to_utf8(folder / path_from_utf8(name)));
  }
  return {exact, printable_text(path_to_utf8(exact)) +
                     ": not there, and more than one file matches it ignoring case (" + listed +
                     "); name the one to use as PATH"};
}

std::string path_problem(const PathStatus& status, std::string_view shown) {
  if (status.type == PathStatus::Type::kMissing) {
    return std::string(shown) + ": " + std::string(kNoSuchFile);
  }
  if (status.type == PathStatus::Type::kError) return std::string(shown) + ": " + status.error;
  return "";
}

namespace {

// The message for a named resource file: as path_problem gives it, or for
// one that is not a regular file, what the byte file would refuse it with,
// so that it is refused before anything is opened or shown.
std::string named_file_problem(const PathStatus& status, std::string_view shown) {
  if (status.type == PathStatus::Type::kOther) {
    return std::string(shown) + ": " + std::string(kNotAFileMessage) + " (" + status.error + ")";
  }
  return path_problem(status, shown);
}

// The resource file that stands for elma.res in folder, found in any case.
ResourcePath default_resource(const std::filesystem::path& folder) {
  const DefaultFile found = find_default_file(folder);
  return {found.path, printable_text(path_to_utf8(found.path)), found.error};
}

}  // namespace

ResourcePath resolve_resource(const std::optional<std::string>& path, bool menu) {
  if (!path) {
    ResourcePath resource = default_resource({});
    if (!menu && resource.error.empty()) {
      resource.error = path_problem(path_status(resource.path), resource.shown);
    }
    return resource;
  }
  ResourcePath resource{path_from_argument(*path), "", ""};
  // The empty PATH is shown as '', so that its message names something.
  resource.shown = path->empty() ? "''" : printable_text(path_to_utf8(resource.path));
  const PathStatus status = path_status(resource.path);
  resource.error = named_file_problem(status, resource.shown);
  if (status.type == PathStatus::Type::kDirectory) {
    resource = default_resource(resource.path);
    if (resource.error.empty()) {
      resource.error = named_file_problem(path_status(resource.path), resource.shown);
    }
  }
  return resource;
}

}  // namespace tibrask
