// Which resource file each action works on: elma.res found in any case
// where case matters, and never created.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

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

// The whole text written to a temporary stream, its lines ended as on Unix.
std::string text_of(std::FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  for (int c; (c = std::fgetc(stream)) != EOF;) text.push_back(static_cast<char>(c));
  return test::lf_line_ends(text);
}

TEST(ResourceFile, WithoutPathOnlyTheMenuTakesAMissingElmaRes) {
  struct Case {
    const char* what;
    std::optional<std::string> path;
    bool for_menu;
    std::string error;
  };
  const Case cases[] = {
      {"the menu, no PATH", std::nullopt, true, ""},
      {"--list or --apply, no PATH", std::nullopt, false, "elma.res: No such file or directory"},
      {"the menu, a named PATH", "other.res", true, "other.res: No such file or directory"},
      {"--list or --apply, a named PATH", "other.res", false,
       "other.res: No such file or directory"},
  };
  TempDir dir;
  const CurrentFolder here(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ResourcePath resource = resolve_resource(c.path, c.for_menu);
    EXPECT_EQ(resource.error, c.error);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Where case matters, elma.res is found in any case, in the current folder
// and in a folder PATH; two matches are an error naming both; a file PATH
// is taken as given. A name that only looks alike (a longer one) is no match.
TEST(ResourceFile, ElmaResIsFoundInAnyCase) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // in the game folder
    std::string found;               // the name resolved to, "" for an error
    std::string error;               // '%' stands for the folder named, if any
    bool menu_error;                 // whether the menu without PATH has it too
  };
  const Case cases[] = {
      {"exact", {"elma.res", "ELMA.RES"}, "elma.res", "", false},
      {"capitals", {"ELMA.RES", "elma.res.bak"}, "ELMA.RES", "", false},
      {"mixed", {"Elma.res"}, "Elma.res", "", false},
      {"two variants",
       {"ELMA.RES", "Elma.res"},
       "",
       "%elma.res: not there, and more than one file matches it ignoring case (%ELMA.RES, "
       "%Elma.res); name the one to use as PATH",
       true},
      {"none", {"elma.res~"}, "", "%elma.res: No such file or directory", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directory(dir.file("game"));
    for (const std::string& name : c.files) test::write_file_text(dir.file("game/" + name), name);
    if (std::distance(fs::directory_iterator(dir.file("game")), fs::directory_iterator()) !=
        static_cast<std::ptrdiff_t>(c.files.size())) {
      GTEST_SKIP() << "this file system ignores case";
    }
    for (const bool named_folder : {false, true}) {
      const CurrentFolder here(named_folder ? dir.path() : dir.file("game"));
      const std::optional<std::string> path = named_folder ? std::optional<std::string>("game")
                                                           : std::nullopt;
      const std::string prefix = named_folder ? "game/" : "";
      std::string error = c.error;
      for (std::size_t at; (at = error.find('%')) != std::string::npos;) {
        error.replace(at, 1, prefix);
      }
      for (const bool for_menu : {false, true}) {
        SCOPED_TRACE(std::string(named_folder ? "folder PATH" : "no PATH") +
                     (for_menu ? ", menu" : ", --list"));
        const ResourcePath resource = resolve_resource(path, for_menu);
        const bool menu_takes_it = for_menu && !named_folder && !c.menu_error;
        EXPECT_EQ(resource.error, menu_takes_it ? "" : error);
        if (!c.found.empty()) {
          EXPECT_EQ(resource.path, fs::path(prefix + c.found));
          EXPECT_EQ(resource.shown, prefix + c.found);
        }
      }
    }
  }
}

// Only a regular file, or a link to one, stands for elma.res in the case
// lookup, and two names for one file are one: a dangling link elma.res is
// missing, a folder is no match, a link or a hard link to ELMA.RES is
// ELMA.RES. Before, each of these counted as a file of its own.
TEST(ResourceFile, TheCaseLookupCountsEachRegularFileOnce) {
  struct Entry {
    enum class Kind { kFile, kFolder, kLink, kHardLink };
    Kind kind;
    const char* name;
    const char* target = "";  // for the links: the entry they name
  };
  using Kind = Entry::Kind;
  struct Case {
    const char* what;
    std::vector<Entry> entries;  // in the game folder, made in this order
    std::string found;           // the name resolved to, "" for an error
    std::string error;
  };
  const Case cases[] = {
      {"a dangling elma.res beside ELMA.RES",
       {{Kind::kFile, "ELMA.RES"}, {Kind::kLink, "elma.res", "gone.res"}},
       "ELMA.RES",
       ""},
      {"a dangling elma.res alone",
       {{Kind::kLink, "elma.res", "gone.res"}},
       "",
       "game/elma.res: No such file or directory"},
      {"a link to ELMA.RES in another case",
       {{Kind::kFile, "ELMA.RES"}, {Kind::kLink, "eLmA.rEs", "ELMA.RES"}},
       "ELMA.RES",
       ""},
      {"the link's name sorts first",
       {{Kind::kFile, "elMA.RES"}, {Kind::kLink, "ELMA.RES", "elMA.RES"}},
       "elMA.RES",
       ""},
      {"a hard link to ELMA.RES",
       {{Kind::kFile, "ELMA.RES"}, {Kind::kHardLink, "Elma.res", "ELMA.RES"}},
       "ELMA.RES",
       ""},
      {"a link to a file of another name",
       {{Kind::kFile, "levels.dat"}, {Kind::kLink, "Elma.Res", "levels.dat"}},
       "Elma.Res",
       ""},
      {"a folder ELMA.RES beside Elma.res",
       {{Kind::kFolder, "ELMA.RES"}, {Kind::kFile, "Elma.res"}},
       "Elma.res",
       ""},
      {"a folder elma.res beside ELMA.RES",
       {{Kind::kFolder, "elma.res"}, {Kind::kFile, "ELMA.RES"}},
       "ELMA.RES",
       ""},
      {"a link to a folder",
       {{Kind::kFolder, "d"}, {Kind::kLink, "ELMA.RES", "d"}},
       "",
       "game/elma.res: No such file or directory"},
      {"two files and a link to one",
       {{Kind::kFile, "ELMA.RES"},
        {Kind::kFile, "Elma.res"},
        {Kind::kLink, "eLmA.rEs", "Elma.res"}},
       "",
       "game/elma.res: not there, and more than one file matches it ignoring case (game/ELMA.RES, "
       "game/Elma.res); name the one to use as PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path game = dir.file("game");
    fs::create_directory(game);
    std::error_code error;
    for (const Entry& entry : c.entries) {
      switch (entry.kind) {
        case Kind::kFile:
          test::write_file_text((game / entry.name).string(), entry.name);
          break;
        case Kind::kFolder:
          fs::create_directory(game / entry.name, error);
          break;
        case Kind::kLink:
          fs::create_symlink(entry.target, game / entry.name, error);
          break;
        case Kind::kHardLink:
          fs::create_hard_link(game / entry.target, game / entry.name, error);
          break;
      }
      if (error) GTEST_SKIP() << "cannot make " << entry.name << " here: " << error.message();
    }
    if (std::distance(fs::directory_iterator(game), fs::directory_iterator()) !=
        static_cast<std::ptrdiff_t>(c.entries.size())) {
      GTEST_SKIP() << "this file system ignores case";
    }
    const CurrentFolder here(dir.path());
    const ResourcePath resource = resolve_resource(std::string("game"), false);
    EXPECT_EQ(resource.error, c.error);
    if (!c.found.empty()) {
      EXPECT_EQ(resource.path, fs::path("game/" + c.found));
    }
  }
}

// A file PATH is used as given: a name that differs in case is not taken.
TEST(ResourceFile, AFilePathIsTakenAsGiven) {
  TempDir dir;
  test::write_file_text(dir.file("ELMA.RES"), "x");
  if (fs::exists(dir.file("elma.res"))) GTEST_SKIP() << "this file system ignores case";
  const CurrentFolder here(dir.path());
  EXPECT_EQ(resolve_resource(std::string("elma.res"), false).error,
            "elma.res: No such file or directory");
  EXPECT_EQ(resolve_resource(std::string("elma.res"), true).error,
            "elma.res: No such file or directory");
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
    const int status = apply ? run_apply(resource, dir.file("names.txt"), streams)
                             : run_list(resource, streams);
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
