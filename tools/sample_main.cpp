// tibrask-sample: writes a synthetic elma.res with the marker, the 55 default
// names in their fields and deterministic filler around them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/host.hpp"
#include "platform/text.hpp"
#include "platform/text_output.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "version.hpp"

namespace {

constexpr const char* kUsage =
    "usage: tibrask-sample [--marker POS] [--size BYTES] [--seed N] [--no-marker] [--force]\n"
    "                      [--] PATH\n"
    "  --marker POS  1-based position of the marker's first byte (default 800001)\n"
    "  --size BYTES  file length; cuts or extends the file (default: table + 16 bytes)\n"
    "  --seed N      seed of the filler bytes (default 1)\n"
    "  --no-marker   leave the marker out: the file holds no marker at all\n"
    "  --force       replace what is at PATH (a link is replaced, not followed)\n"
    "  --            end of the options: PATH may start with '-'\n"
    "  -h, --help    show this help;  -V, --version  show the version\n";

// Parses a whole decimal argument into value; false when it is not one.
template <typename Integer>
bool parse_number(std::string_view text, Integer& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc{} && stop == end;
}

// Writes "tibrask-sample: message" and a line end on standard error; the
// message may quote an argument, shown as printable_text shows it.
void report(const std::string& message) {
  tibrask::write_text(stderr, "tibrask-sample: " + tibrask::printable_text(message) + "\n");
}

// Writes text to standard output; on failure says why and returns 1, else 0.
int print_text(const std::string& text) {
  if (!tibrask::write_text(stdout, text)) {
    report(std::string("standard output: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

// Says what was wrong with the command line and where the usage is, and
// returns the exit status for bad usage.
int bad_usage(const std::string& reason) {
  report(reason);
  tibrask::write_text(stderr, "Try 'tibrask-sample --help' for more information.\n");
  return 2;
}

// Opened without the text mode translation where the system has one.
#ifndef O_BINARY
#define O_BINARY 0
#endif

// Creates path and opens it for writing, never over anything already there:
// a file, a link (even one that leads nowhere) or anything else at path
// fails with EEXIST, in the one call that creates it. -1 with errno on failure.
int create_new(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
}

// Writes the sample to fd and closes it; false with errno on failure.
bool write_and_close(int fd, const tibrask::SampleOptions& options) {
  constexpr std::int64_t kChunk = 1 << 16;
  const std::int64_t size = tibrask::sample_size(options);
  std::vector<std::uint8_t> chunk(kChunk);
  bool ok = true;
  for (std::int64_t offset = 0; ok && offset < size; offset += kChunk) {
    const auto count = static_cast<std::size_t>(std::min(size - offset, kChunk));
    tibrask::fill_sample(options, offset, chunk.data(), count);
    for (std::size_t done = 0; ok && done < count;) {
      const auto written = ::write(fd, chunk.data() + done, static_cast<unsigned>(count - done));
      ok = written > 0;
      if (ok) done += static_cast<std::size_t>(written);
      if (written == 0) errno = ENOSPC;
    }
  }
  const int error = errno;
  if (::close(fd) != 0 && ok) return false;
  errno = error;
  return ok;
}

// Writes the sample as a new file at path; an existing one is left alone.
// Returns the exit status.
int write_new(const std::string& path, const tibrask::SampleOptions& options) {
  const int fd = create_new(path);
  if (fd < 0) {
    if (errno == EEXIST) {
      report(path + ": File exists; give --force to replace it");
    } else {
      report(path + ": " + std::strerror(errno));
    }
    return 1;
  }
  if (!write_and_close(fd, options)) {
    const int error = errno;
    std::remove(path.c_str());  // the part written, of the file this run created
    report(path + ": " + std::strerror(error));
    return 1;
  }
  return 0;
}

// Writes the sample to a new file beside path, then renames it over path:
// what was there (a file, or a link, which is replaced and not followed)
// stays whole until the new file is complete. A folder, device or other
// such thing at path is refused.
int write_over(const std::string& path, const tibrask::SampleOptions& options) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(target, error);
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status)) {
    report(path + ": not a regular file; it is left as it is");
    return 1;
  }
  std::random_device random;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    const fs::path name = "." + target.filename().string() + suffix;
    temp = (target.parent_path() / name).string();
    fd = create_new(temp);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    report(path + ": " + std::strerror(errno));
    return 1;
  }
  if (!write_and_close(fd, options)) {
    const int saved = errno;
    std::remove(temp.c_str());
    report(path + ": " + std::strerror(saved));
    return 1;
  }
  fs::rename(temp, target, error);
  if (error) {
    std::remove(temp.c_str());
    report(path + ": " + error.message());
    return 1;
  }
  return 0;
}

}  // namespace

// Parses the options and writes the file.
int main(int argc, char** argv) {
  tibrask::open_closed_standard_streams();
  tibrask::SampleOptions options;
  std::string path;
  bool force = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!path.empty()) return bad_usage("more than one PATH");
      path = arg;
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") return print_text(kUsage);
    if (arg == "--version" || arg == "-V") {
      return print_text(tibrask::version_text("tibrask-sample"));
    }
    if (arg == "--no-marker") {
      options.include_marker = false;
      continue;
    }
    if (arg == "--force") {
      force = true;
      continue;
    }
    if (arg == "--marker" || arg == "--size" || arg == "--seed") {
      if (i + 1 >= argc) return bad_usage(std::string(arg) + " needs a value");
      const std::string_view value = argv[++i];
      bool ok = false;
      if (arg == "--marker") {
        ok = parse_number(value, options.marker_position) && options.marker_position >= 1;
      } else if (arg == "--size") {
        ok = parse_number(value, options.size) && options.size >= 0;
      } else {
        ok = parse_number(value, options.seed);
      }
      if (!ok) return bad_usage("bad value for " + std::string(arg) + ": " + std::string(value));
      continue;
    }
    return bad_usage("unknown option " + std::string(arg));
  }
  if (path.empty()) return bad_usage("PATH is missing");

  const int status = force ? write_over(path, options) : write_new(path, options);
  if (status != 0) return status;
  if (options.include_marker && options.marker_position < tibrask::kScanStart) {
    report("note: the marker lies before position " + std::to_string(tibrask::kScanStart) +
           ", where the search starts");
  }
  return 0;
}
