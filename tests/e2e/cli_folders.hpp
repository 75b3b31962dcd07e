// The folders the command-line tests run the real program in, each made
// fresh for one case.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "table/sample.hpp"
#include "tests/e2e/program.hpp"
#include "tests/support/files.hpp"

namespace tibrask::e2e {

// A folder with a sample elma.res, a folder "game" holding another, and
// two name lists, names.txt (good) and bad.txt (a bad line); every file
// last written long ago.
struct OptionsDir {
  TempDir dir;
  std::vector<std::uint8_t> sample = make_sample(SampleOptions{});
  std::filesystem::file_time_type written;

  OptionsDir() {
    test::write_file_bytes(dir.file("elma.res"), sample);
    std::filesystem::create_directory(dir.file("game"));
    test::write_file_bytes(dir.file("game/elma.res"), sample);
    test::write_file_text(dir.file("names.txt"), "07. Sky\n");
    test::write_file_text(dir.file("bad.txt"), "07. Sky\n99. No\n");
    const auto long_ago =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const char* name : {"elma.res", "game/elma.res", "names.txt", "bad.txt"}) {
      std::filesystem::last_write_time(dir.file(name), long_ago);
    }
    // As the file system keeps it, which may be coarser than what was set.
    written = std::filesystem::last_write_time(dir.file("elma.res"));
  }
  // Everything in the folder, sorted; each file with a digest of its bytes
  // and whether it still has its old modification time.
  std::vector<std::string> state() const {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      std::string line = std::filesystem::relative(entry.path(), dir.path()).generic_string();
      if (entry.is_regular_file()) {
        const std::string bytes = test::read_file_text(entry.path());
        line += " " + std::to_string(bytes.size()) + " bytes, digest " +
                std::to_string(std::hash<std::string>{}(bytes)) +
                (entry.last_write_time() == written ? ", old" : ", new");
      }
      entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }
};

// A folder for one case: a sample elma.res in it, a folder "game" holding
// another, a file "-odd.res" holding a third, "nomarker.res" without a
// table and an empty folder "empty".
struct CaseDir {
  TempDir dir;
  std::vector<std::uint8_t> sample = make_sample(SampleOptions{});

  CaseDir() {
    test::write_file_bytes(dir.file("elma.res"), sample);
    std::filesystem::create_directory(dir.file("game"));
    test::write_file_bytes(dir.file("game/elma.res"), sample);
    test::write_file_bytes(dir.file("-odd.res"), sample);
    SampleOptions no_marker;
    no_marker.include_marker = false;
    write_sample(dir.file("nomarker.res"), no_marker);
    std::filesystem::create_directory(dir.file("empty"));
  }
  // The paths of everything in the folder, sorted.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      names.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace tibrask::e2e
