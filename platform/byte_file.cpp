// The parts of the byte file that are the same on every system: the table of
// open files and the wait for the lock.
#include "platform/byte_file.hpp"

#include <thread>

#include "platform/fatal_error.hpp"

namespace tibrask {
namespace {

// How often a lock held by another is tried again while waiting.
constexpr std::chrono::milliseconds kLockRetryInterval{10};

}  // namespace

ByteFile::~ByteFile() { close_all(); }

ByteFile::OpenFile& ByteFile::file(int number) {
  return const_cast<OpenFile&>(static_cast<const ByteFile&>(*this).file(number));
}

const ByteFile::OpenFile& ByteFile::file(int number) const {
  auto found = open_.find(number);
  if (found == open_.end()) {
    throw FatalError{"Bad file number",
                     location::kNumber | static_cast<std::uint32_t>(number & 0xFF)};
  }
  return found->second;
}

void ByteFile::lock(int number, std::chrono::milliseconds wait) {
  OpenFile& open = file(number);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const LockTry attempt = try_lock(open);
    switch (attempt.outcome) {
      case LockTry::Outcome::kTaken:
        open.locked = true;
        return;
      case LockTry::Outcome::kNoLocks:
        // The save's check of the bytes still guards the file.
        return;
      case LockTry::Outcome::kBusy:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      throw FatalError{std::string(kFileLockedMessage),
                       location::kLock | static_cast<std::uint32_t>(attempt.error & 0xFF)};
    }
    std::this_thread::sleep_for(kLockRetryInterval);
  }
}

}  // namespace tibrask
