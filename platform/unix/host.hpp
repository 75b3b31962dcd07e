// What the Unix host code gives the rest of the Unix folder beside the
// system-free interface of platform/host.hpp.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace tibrask {

// What a file that is neither a regular file nor a folder is, as messages
// name it: "a FIFO", "a socket", "a block device" or "a character device".
std::string_view file_kind(mode_t mode);

}  // namespace tibrask
