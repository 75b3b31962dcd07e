// Which resource file each action works on, and which actions may create
// it: only the menu, and only elma.res in the current folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/list_apply.hpp"
#include "table/sample.hpp"
#include "tests/support/files.hpp"

namespace tibrask {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Makes folder the current one for the scope.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(before_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path before_;
};

// The whole text written to a temporary stream.
std::string text_of(std::FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  for (int c; (c = std::fgetc(stream)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

TEST(ResourceFile, WithoutPathOnlyTheMenuMayCreateElmaRes) {
  struct Case {
    const char* what;
    std::optional<std::string> path;
    bool for_menu;
    std::string error;
    bool may_create;
  };
  const Case cases[] = {
      {"the menu, no PATH", std::nullopt, true, "", true},
      {"--list or --apply, no PATH", std::nullopt, false, "elma.res: No such file or directory",
       false},
      {"the menu, a named PATH", "other.res", true, "other.res: No such file or directory", false},
      {"--list or --apply, a named PATH", "other.res", false,
       "other.res: No such file or directory", false},
  };
  TempDir dir;
  const CurrentFolder here(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ResourcePath resource = resolve_resource(c.path, c.for_menu);
    EXPECT_EQ(resource.error, c.error);
    EXPECT_EQ(resource.may_create, c.may_create);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A file that is gone by the time it is opened, after the check found it,
// fails as missing and is not created.
TEST(ResourceFile, AFileGoneBetweenTheCheckAndTheOpenIsNotCreated) {
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "--apply" : "--list");
    TempDir dir;
    const std::string path = dir.file("levels.res");
    write_sample(path, SampleOptions{});
    test::write_file_text(dir.file("names.txt"), "07. Sky High\n");
    const ResourcePath resource = resolve_resource(path, false);
    ASSERT_EQ(resource.error, "");
    fs::remove(path);

    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out != nullptr && err != nullptr);
    const Streams streams{stdin, out, err};
    const int status =
        apply ? run_apply(resource, dir.file("names.txt"), streams) : run_list(resource, streams);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text_of(out), "");
    EXPECT_EQ(text_of(err), "tibrask: " + path + ": Path not found\n");
    EXPECT_FALSE(fs::exists(path));
    std::fclose(out);
    std::fclose(err);
  }
}

}  // namespace
}  // namespace tibrask
