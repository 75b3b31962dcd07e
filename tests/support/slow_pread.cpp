// A preloaded library (LD_PRELOAD) that makes the program's reads of one
// file slow, so that a test can hold a search open as long as it needs
// without a file of gigabytes: each read or pread of the file named by
// SLOW_PREAD_FILE (its real path) first sleeps SLOW_PREAD_MS milliseconds.
// (wine reads a file for the Windows program with either, in the program's
// own process, so the same library serves both programs.)
// Every other read, and every read when the variables are unset, goes
// straight to the C library. Only the tests build and load it.
// glibc's checked inline forms of read and pread would stand in the way
// of the library's own definitions.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);
using ReadFunction = ssize_t (*)(int, void*, size_t);

// Whether fd is the file the test named.
bool is_the_slow_file(int fd) {
  const char* wanted = getenv("SLOW_PREAD_FILE");
  if (wanted == nullptr) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length < 0) return false;
  target[length] = '\0';
  return strcmp(target, wanted) == 0;
}

// Sleeps the time the test asked for; a signal cuts it short, as it would
// cut short a read of a slow disk.
void delay() {
  const char* text = getenv("SLOW_PREAD_MS");
  const long ms = text != nullptr ? strtol(text, nullptr, 10) : 0;
  if (ms <= 0) return;
  const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

ssize_t slow_pread(const char* name, int fd, void* buffer, size_t size, off_t offset) {
  static PreadFunction next = nullptr;
  if (next == nullptr) next = reinterpret_cast<PreadFunction>(dlsym(RTLD_NEXT, name));
  if (is_the_slow_file(fd)) delay();
  return next(fd, buffer, size, offset);
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t size) {
  static ReadFunction next = nullptr;
  if (next == nullptr) next = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
  if (is_the_slow_file(fd)) delay();
  return next(fd, buffer, size);
}
__attribute__((visibility("default"))) ssize_t pread(int fd, void* buffer, size_t size,
                                                     off_t offset) {
  return slow_pread("pread", fd, buffer, size, offset);
}
__attribute__((visibility("default"))) ssize_t pread64(int fd, void* buffer, size_t size,
                                                       off_t offset) {
  return slow_pread("pread64", fd, buffer, size, offset);
}
// What a build with _FORTIFY_SOURCE calls where it knows the buffer's size.
__attribute__((visibility("default"))) ssize_t __pread_chk(int fd, void* buffer, size_t size,
                                                           off_t offset, size_t /*buffer_size*/) {
  return slow_pread("pread", fd, buffer, size, offset);
}
__attribute__((visibility("default"))) ssize_t __pread64_chk(int fd, void* buffer, size_t size,
                                                             off_t offset, size_t /*buffer_size*/) {
  return slow_pread("pread64", fd, buffer, size, offset);
}
}
