// The default resource file in a folder, found in any case: a game folder
// copied from Windows onto a file system where case matters may hold
// ELMA.RES or Elma.res instead of elma.res.
#pragma once

#include <filesystem>
#include <string>

namespace tibrask {

// The default file of a folder, or why there is none to choose.
struct DefaultFile {
  std::filesystem::path path;  // folder / elma.res when nothing matches
  std::string error;           // the whole message, "" when path is the one
};

// elma.res in folder ("" is the current folder) when it is there; else the
// one entry whose name is elma.res ignoring ASCII case. More than one such
// entry is an error that names them all; none gives folder / elma.res,
// which the caller reports as missing.
DefaultFile find_default_file(const std::filesystem::path& folder);

}  // namespace tibrask
