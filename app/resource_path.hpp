// Which resource file PATH names: a file, or a folder's elma.res, which is
// found in any case (a game folder copied from Windows onto a file system
// where case matters may hold ELMA.RES or Elma.res instead). Nothing is
// opened here: the paths' status is all that is read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.hpp"

namespace tibrask {

// The resource file the program works on when none is named, and the one
// looked for in a folder.
inline constexpr std::string_view kDefaultResourceFile = "elma.res";

// The resource file to work on, as opened and as shown in messages; or why
// there is none.
struct ResourcePath {
  std::filesystem::path path;
  std::string shown;  // as printable_text shows it
  std::string error;  // the whole message, "" when the file may be opened
};

// The resource file for PATH: a folder gives its elma.res, and a named file
// that does not exist or is not a regular file (a FIFO, a socket, a device)
// is an error, found by its status alone. None gives elma.res in the current
// folder. Where case matters, a folder's elma.res is found in any case
// (find_default_file). A missing elma.res is an error, except for the menu
// without PATH, whose error screen says there is no table; nothing is ever
// created.
ResourcePath resolve_resource(const std::optional<std::string>& path, bool menu);

// The message for a path that names nothing or whose status could not be
// had, or "" when it names something that is there; shown is the path as a
// message quotes it.
std::string path_problem(const PathStatus& status, std::string_view shown);

// The default file of a folder, or why there is none to choose.
struct DefaultFile {
  std::filesystem::path path;  // folder / elma.res when nothing matches
  std::string error;           // the whole message, "" when path is the one
};

// elma.res in folder ("" is the current folder) when it is a regular file
// or a link to one; else the one such entry whose name is elma.res ignoring
// ASCII case (a folder, a device or a dangling link is none, and two names
// for the same file are one). More than one is an error that names them
// all; none gives folder / elma.res, which the caller reports as it finds
// it (a dangling link as missing).
DefaultFile find_default_file(const std::filesystem::path& folder);

}  // namespace tibrask
