// Standard input to keys: the bytes that are waiting, fed to the key decoder
// as they come, and a poll on standard input and the signals' wake-up pipe.
#include "platform/unix/console_input.hpp"

#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <optional>

#include "platform/unix/job_control.hpp"
#include "platform/unix/stop.hpp"

namespace tibrask {

namespace {

// The start of a typed character in the locale's character set, decoded
// with the C library. The wide characters of glibc are Unicode code points
// in every locale.
DecodedCharacter decode_in_locale(std::span<const std::uint8_t> bytes) {
  using Status = DecodedCharacter::Status;
  std::mbstate_t state{};
  wchar_t ch = 0;
  const std::size_t used =
      std::mbrtowc(&ch, reinterpret_cast<const char*>(bytes.data()), bytes.size(), &state);
  if (used == static_cast<std::size_t>(-2)) return {Status::kIncomplete, 0, 0};
  if (used == static_cast<std::size_t>(-1) || used == 0) return {Status::kInvalid, 0, 0};
  return {Status::kComplete, static_cast<char32_t>(ch), used};
}

// True in the C and POSIX locales, whose character set is ASCII.
bool locale_is_plain_c() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  if (name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0)) {
    return true;
  }
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || strcasecmp(codeset, "ASCII") == 0 ||
          strcasecmp(codeset, "US-ASCII") == 0);
}

// The decoder's settings for a terminal with these line settings, whose
// typed text is UTF-8 (utf8) or in the locale's character set. The C and
// POSIX locales read valid UTF-8 as UTF-8, as name lists are read.
KeyDecoderSettings decoder_settings(const termios& original, bool utf8) {
  KeyDecoderSettings settings;
  if (original.c_cc[VERASE] != _POSIX_VDISABLE) settings.erase_byte = original.c_cc[VERASE];
  if (utf8) {
    settings.input = InputMode::kUtf8;
  } else if (locale_is_plain_c()) {
    settings.input = InputMode::kUtf8OrBytes;
  } else {
    settings.input = InputMode::kLocale;
    settings.decode_character = decode_in_locale;
  }
  return settings;
}

}  // namespace

TerminalInput::TerminalInput(const termios& original, bool utf8)
    : decoder_(decoder_settings(original, utf8)), original_(original), seen_empty_(Clock::now()) {}

bool TerminalInput::read(std::vector<KeyEvent>& events) {
  // Reading only what is waiting keeps the read from blocking without
  // setting O_NONBLOCK, which the shell shares through the same open file.
  int waiting = 0;
  while (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) {
    std::array<std::uint8_t, 256> buffer;
    const auto asked = std::min(static_cast<std::size_t>(waiting), buffer.size());
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), asked);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    // The bytes came at some time since the queue was last seen empty: the
    // time they waited unread, while the program was busy, is no silence.
    const Clock::time_point now = Clock::now();
    unread_time_ += now - seen_empty_;
    seen_empty_ = now;
    decoder_.feed({buffer.data(), static_cast<std::size_t>(got)}, decoder_time(now), events);
  }
  // Nothing waits now: from here on, the time that passes is silence.
  seen_empty_ = Clock::now();
  decoder_.settle(decoder_time(seen_empty_), events);
  return true;
}

KeyDecoder::Clock::time_point TerminalInput::decoder_time(Clock::time_point now) const {
  return now - unread_time_;
}

int TerminalInput::wait_timeout_ms() const {
  const std::optional<Clock::time_point> due = decoder_.deadline();
  if (!due) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*due + unread_time_ - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

bool TerminalInput::wait() {
  const int wake_fd = signal_wake_fd();
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const nfds_t count = wake_fd >= 0 ? 2 : 1;
  if (poll(fds, count, wait_timeout_ms()) <= 0) return true;  // timeout or EINTR
  if (count == 2 && (fds[1].revents & POLLIN) != 0) drain_signal_wake();
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
  if ((fds[0].revents & POLLIN) != 0) {
    // Readable with nothing to read: the terminal is gone.
    int waiting = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0) return false;
  }
  return true;
}

void TerminalInput::discard() {
  tcflush(STDIN_FILENO, TCIFLUSH);
  seen_empty_ = Clock::now();
  decoder_.reset();
}

void TerminalInput::set_interrupt_keys(bool on) {
  if (on) {
    termios now{};
    if (before_interrupt_keys_ || !terminal_in_foreground() || tcgetattr(STDIN_FILENO, &now) != 0) {
      return;
    }
    const termios interrupting = with_interrupt_keys(now, original_);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &interrupting) == 0) before_interrupt_keys_ = now;
    return;
  }
  if (!before_interrupt_keys_) return;
  if (terminal_in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &*before_interrupt_keys_);
  before_interrupt_keys_.reset();
}

termios with_interrupt_keys(const termios& now, const termios& original) {
  termios settings = now;
  // The terminal drops what was typed when it sends the signal, as it does
  // for any program; curses keeps it (NOFLSH) for its own raw mode.
  settings.c_lflag |= ISIG;
  settings.c_lflag &= ~static_cast<tcflag_t>(NOFLSH);
  settings.c_cc[VINTR] = original.c_cc[VINTR];
  settings.c_cc[VQUIT] = original.c_cc[VQUIT];
  settings.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  settings.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  return settings;
}

void sleep_unless_signalled(std::chrono::milliseconds time) {
  pollfd wake = {signal_wake_fd(), POLLIN, 0};
  if (poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(time.count())) > 0) drain_signal_wake();
}

}  // namespace tibrask
