// The command line, paths and the standard streams on Unix: arguments are
// bytes, taken as UTF-8, paths are those bytes, and streams never translate
// line ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host.hpp"
#include "platform/unix/host.hpp"

namespace tibrask {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(text); }

std::string path_to_utf8(const std::filesystem::path& path) { return path.string(); }

std::filesystem::path path_from_argument(std::string_view text) { return path_from_utf8(text); }

bool is_system_help_option(std::string_view /*argument*/) { return false; }

bool has_system_help_option() { return false; }

std::string_view console_word() { return "terminal"; }

std::string_view file_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  return "a character device";
}

PathStatus path_status(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {PathStatus::Type::kDirectory, ""};
    if (S_ISREG(info.st_mode)) return {PathStatus::Type::kFile, ""};
    return {PathStatus::Type::kOther, std::string(file_kind(info.st_mode))};
  }
  // A file named beneath something that is not a folder does not exist either.
  if (errno == ENOENT || errno == ENOTDIR) return {PathStatus::Type::kMissing, ""};
  return {PathStatus::Type::kError, std::strerror(errno)};
}

std::filesystem::path openable_path(const std::filesystem::path& path) { return path; }

void open_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is fd itself: those below it are open.
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd == fd) continue;
    if (null_fd < 0 || ::dup2(null_fd, fd) != fd) ::_exit(1);
    ::close(null_fd);
  }
}

// A Unix terminal gives its input as bytes, ended by the terminal's own
// end-of-file key: read like any other stream.
TypedText read_typed_text(std::FILE* /*in*/, std::size_t /*limit*/) { return {}; }

void use_binary_stdio() {}

// A terminal outlives the program, with what it printed.
void hold_window_for_reading() {}

}  // namespace tibrask
