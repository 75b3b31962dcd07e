// A Unix socket in the file system, for tests of what is refused as no
// regular file. Unix only.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

namespace tibrask::test {

// A Unix socket bound at path, listening on nothing: its descriptor, for
// the caller to close, or -1 (a path too long for a socket address too).
inline int bind_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  path.copy(address.sun_path, path.size());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener < 0) return -1;
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

}  // namespace tibrask::test
