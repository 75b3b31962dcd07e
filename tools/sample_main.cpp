// tibrask-sample: writes a synthetic elma.res with the marker, the 55 default
// names in their fields and deterministic filler around them.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "platform/host.hpp"
#include "platform/text.hpp"
#include "platform/text_output.hpp"
#include "table/name_table.hpp"
#include "table/sample.hpp"
#include "version.hpp"

namespace {

constexpr const char* kUsage =
    "usage: tibrask-sample [--marker POS] [--size BYTES] [--seed N] [--no-marker] [--] PATH\n"
    "  --marker POS  1-based position of the marker's first byte (default 800001)\n"
    "  --size BYTES  file length; cuts or extends the file (default: table + 16 bytes)\n"
    "  --seed N      seed of the filler bytes (default 1)\n"
    "  --no-marker   leave the marker out: the file holds no marker at all\n"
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

// Prints the usage with a reason and returns the exit status for bad usage.
int bad_usage(const std::string& reason) {
  report(reason);
  tibrask::write_text(stderr, kUsage);
  return 2;
}

}  // namespace

// Parses the options and writes the file.
int main(int argc, char** argv) {
  tibrask::open_closed_standard_streams();
  tibrask::SampleOptions options;
  std::string path;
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

  try {
    tibrask::write_sample(path, options);
  } catch (const std::exception& error) {
    report(error.what());
    return 1;
  }
  if (options.include_marker && options.marker_position < tibrask::kScanStart) {
    report("note: the marker lies before position " + std::to_string(tibrask::kScanStart) +
           ", where the search starts");
  }
  return 0;
}
