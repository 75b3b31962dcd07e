// The bookkeeping both console backends share: frames, the too-small state,
// the key queue and its waiting loop, and the pause before a report.
#include "platform/backend_core.hpp"

#include <algorithm>

#include "platform/stop.hpp"
#include "platform/unix/terminal_tables.hpp"

namespace tibrask {

namespace {

// The notice is wrapped to a line of this many columns at most.
constexpr int kNoticeWidth = 80;

}  // namespace

bool window_too_small(int columns, int rows) { return columns < kColumns || rows < kRows; }

std::vector<std::wstring> notice_lines(int columns, int rows, bool unicode) {
  std::vector<std::wstring> lines;
  for (const std::wstring& paragraph : size_notice(columns, rows, unicode)) {
    const std::vector<std::wstring> wrapped =
        wrap_words(paragraph, std::min(columns, kNoticeWidth));
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
  }
  return lines;
}

void BackendCore::show(const Screen& screen) {
  wanted_ = screen;
  if (too_small_) return;
  draw_wanted(false);
}

Key BackendCore::read_key(bool wait) {
  pump(wait);
  if (stopping()) return Key::stop();
  if (keys_.empty()) return Key();
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void BackendCore::wait_for_input() { pump(true); }

void BackendCore::discard_typeahead() {
  flush_input();
  keys_.clear();
}

void BackendCore::pause() {
  const Clock::time_point end = now() + kPause;
  for (;;) {
    if (stopping()) return;
    take_notices();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now());
    if (left.count() <= 0) return;
    sleep_for(left);
  }
}

void BackendCore::draw_wanted(bool everything) {
  paint(everything);
  shown_ = wanted_;
  shown_valid_ = true;
}

void BackendCore::follow_window(int columns, int rows, bool repaint) {
  const bool was_small = too_small_;
  too_small_ = window_too_small(columns, rows);
  if (too_small_) {
    shown_valid_ = false;
    show_notice(columns, rows);
  } else if (repaint || was_small) {
    draw_wanted(true);
  }
}

void BackendCore::take_key(Key key, int count) {
  if (stopping()) return;
  if (too_small_) {
    if (key.is(key_byte::kEscape) && count > 0) left_ = true;
    return;
  }
  for (int i = 0; i < count; ++i) keys_.push_back(key);
}

void BackendCore::take_bell() {
  if (too_small_ || stopping()) return;
  bell();
}

void BackendCore::lose_terminal() {
  lost_ = true;
  keys_.clear();
}

bool BackendCore::stop_requested() const { return pending_stop() != 0; }

BackendCore::Clock::time_point BackendCore::now() const { return Clock::now(); }

void BackendCore::pump(bool block) {
  for (;;) {
    if (stopping()) return;
    take_notices();
    read_input();
    if (stopping() || !keys_.empty() || !block) return;
    wait_for_wake();
  }
}

}  // namespace tibrask
