// What the Windows host code gives the rest of the Windows folder beside
// the system-free interface of platform/host.hpp.
#pragma once

#include <string>

namespace tibrask {

// The system's own words for an error code (GetLastError), without the
// final period and line end; the number only where the system has no
// text for it.
std::string system_message(unsigned long error);

}  // namespace tibrask
