// A test fixture that runs each test in a fresh temporary directory, since
// the save opens elma.res in the current directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tibrask::testing {

class InTempDir : public ::testing::Test {
 protected:
  // Makes the directory and enters it.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tibrask-table-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  // Leaves the directory and removes it with everything in it.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

}  // namespace tibrask::testing
