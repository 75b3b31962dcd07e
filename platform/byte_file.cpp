// The parts of the byte file that are the same on every system: the table of
// open files and the wait for the lock.
#include "platform/byte_file.hpp"

#include <thread>

#include "platform/fatal_error.hpp"
#include "platform/stop.hpp"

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
  wait_for_lock(number, wait, false);
}

void ByteFile::lock_shared(int number, std::chrono::milliseconds wait) {
  wait_for_lock(number, wait, true);
}

void ByteFile::wait_for_lock(int number, std::chrono::milliseconds wait, bool shared) {
  OpenFile& open = file(number);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const LockTry attempt = try_lock(open, shared);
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

bool ByteFile::give_up() const { return give_up_ ? give_up_() : pending_stop() != 0; }

void ByteFile::close(int number) {
  const auto found = open_.find(number);
  if (found == open_.end()) return;
  close_handle(found->second);
  open_.erase(found);
}

void ByteFile::close_all() {
  for (auto& [number, open] : open_) close_handle(open);
  open_.clear();
}

ScopedOpen ScopedOpen::read_only(ByteFile& files, const std::filesystem::path& path, int number) {
  files.open_read_only(path, number);
  return ScopedOpen(files, number);
}

ScopedOpen ScopedOpen::locked_for_writing(ByteFile& files, const std::filesystem::path& path,
                                          int number, std::chrono::milliseconds wait) {
  files.open_bytes(path, number);
  ScopedOpen opened(files, number);
  files.lock(number, wait);
  return opened;
}

}  // namespace tibrask
