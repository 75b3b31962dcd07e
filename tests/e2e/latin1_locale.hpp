// An ISO-8859-1 locale for tests that run the program outside UTF-8.
#pragma once

#include <gnu/libc-version.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/child_process.hpp"

namespace tibrask::e2e {

// An ISO-8859-1 locale made with localedef in a folder of its own (read
// through LOCPATH), so that no system setting is needed; nothing when the
// system cannot make it. It is made once for the build's tests, in
// TIBRASK_E2E_CACHE under the C library's version: made in a scratch folder
// there and renamed into place, so that tests starting at once never read a
// half-made one.
class Latin1Locale {
 public:
  static constexpr const char* kName = "en_US.ISO-8859-1";

  Latin1Locale() : folder_(std::string(TIBRASK_E2E_CACHE) + "/latin1-" + gnu_get_libc_version()) {
    if (std::filesystem::is_directory(folder_ + "/" + kName)) {
      made_ = true;
      return;
    }
    const std::optional<std::string> localedef = find_localedef();
    if (!localedef) {
      problem_ = "no localedef to make " + std::string(kName);
      return;
    }
    std::error_code error;
    std::filesystem::create_directories(TIBRASK_E2E_CACHE, error);
    std::string scratch = std::string(TIBRASK_E2E_CACHE) + "/making-XXXXXX";
    if (::mkdtemp(scratch.data()) == nullptr) {
      problem_ = "cannot make a folder in " + std::string(TIBRASK_E2E_CACHE);
      return;
    }
    const std::string made = scratch + "/made";
    std::filesystem::create_directory(made, error);
    const test::CommandRun run = test::run_command(
        {*localedef, "-i", "en_US", "-f", "ISO-8859-1", made + "/" + kName}, TIBRASK_E2E_CACHE);
    if (run.status == 0) {
      // Another test may have put its own there first: either will do.
      std::filesystem::rename(made, folder_, error);
    }
    std::filesystem::remove_all(scratch, error);
    made_ = std::filesystem::is_directory(folder_ + "/" + kName);
    if (!made_) problem_ = "localedef cannot make " + std::string(kName) + ": " + run.err;
  }
  bool made() const { return made_; }
  const std::string& problem() const { return problem_; }
  // The variable that makes the program find it.
  std::string locpath() const { return "LOCPATH=" + folder_; }

 private:
  // Where the system keeps localedef, if it has it.
  static std::optional<std::string> find_localedef() {
    for (const char* path : {"/usr/bin/localedef", "/bin/localedef", "/usr/sbin/localedef"}) {
      if (::access(path, X_OK) == 0) return path;
    }
    return std::nullopt;
  }

  std::string folder_;
  bool made_ = false;
  std::string problem_;
};

}  // namespace tibrask::e2e
