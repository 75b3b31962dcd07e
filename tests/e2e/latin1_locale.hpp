// An ISO-8859-1 locale for tests that run the program outside UTF-8.
#pragma once

#include <unistd.h>

#include <optional>
#include <string>

#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {

// An ISO-8859-1 locale made with localedef in a folder of its own (read
// through LOCPATH), so that no system setting is needed; nothing when the
// system cannot make it.
class Latin1Locale {
 public:
  static constexpr const char* kName = "en_US.ISO-8859-1";

  Latin1Locale() {
    const std::optional<std::string> localedef = find_localedef();
    if (!localedef) {
      problem_ = "no localedef to make " + std::string(kName);
      return;
    }
    const test::CommandRun run = test::run_command(
        {*localedef, "-i", "en_US", "-f", "ISO-8859-1", dir_.file(kName)}, dir_.path());
    made_ = run.status == 0;
    if (!made_) problem_ = "localedef cannot make " + std::string(kName) + ": " + run.err;
  }
  bool made() const { return made_; }
  const std::string& problem() const { return problem_; }
  // The variable that makes the program find it.
  std::string locpath() const { return "LOCPATH=" + dir_.path(); }

 private:
  // Where the system keeps localedef, if it has it.
  static std::optional<std::string> find_localedef() {
    for (const char* path : {"/usr/bin/localedef", "/bin/localedef", "/usr/sbin/localedef"}) {
      if (::access(path, X_OK) == 0) return path;
    }
    return std::nullopt;
  }

  test::TempDir dir_;
  bool made_ = false;
  std::string problem_;
};

}  // namespace tibrask::e2e
