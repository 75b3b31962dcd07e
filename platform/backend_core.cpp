/*
 * Turns the system part's reports into keys, redraws and an end state. Reports enter through take,
 * which fills the key queue, passes window sizes to follow_window or records an end. Key reads run
 * pump first, so a window change is handled while the program waits for a key. Drawing goes
 * through draw_wanted, which compares the wanted screen with the one last drawn.
 */
#include "platform/backend_core.hpp"

#include <utility>

namespace tibrask {

BackendCore::BackendCore(std::unique_ptr<ConsoleSystem> system)
    : system_(std::move(system)), wording_(system_->wording()) {
  const WindowSize size = system_->first_window();
  // Draws the notice if the window starts too small, otherwise nothing: the first screen comes
  // from show.
  follow_window(size.columns, size.rows, false);
}

void BackendCore::show(const Screen& screen) {
  // Kept even under the notice, so that follow_window can draw the latest screen once the window
  // has grown.
  wanted_ = screen;
  if (too_small_) return;
  draw_wanted(false);
}

Key BackendCore::read_key(bool wait) {
  pump(wait);
  // An end goes before keys still queued, which are then not delivered.
  if (const std::optional<ConsoleEnd> why = end()) return Key::ending(*why);
  if (keys_.empty()) return Key();
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void BackendCore::wait_for_input() { pump(true); }

void BackendCore::discard_typeahead() {
  system_->flush_input();
  keys_.clear();
}

void BackendCore::bell() { system_->bell(); }

void BackendCore::pause(std::chrono::milliseconds time) {
  const Clock::time_point end = system_->now() + time;
  for (;;) {
    if (ending()) return;
    take(system_->take_notices());
    // Rounds down to whole milliseconds: 0.4 ms left counts as 0 and ends the pause. A sleep cut
    // short just goes round again.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - system_->now());
    if (left.count() <= 0) return;
    system_->sleep_for(left);
  }
}

std::optional<ConsoleEnd> BackendCore::end() const {
  if (left_) return ConsoleEnd::kEscapeOnNotice;
  if (lost_) return ConsoleEnd::kGone;
  if (system_->stop_requested()) return ConsoleEnd::kStopRequest;
  return std::nullopt;
}

void BackendCore::take(const ConsoleEvent& event) {
  switch (event.kind) {
    case ConsoleEvent::Kind::kKey:
    case ConsoleEvent::Kind::kBreak: {
      const Key key = event.kind == ConsoleEvent::Kind::kBreak ? Key::character(key_byte::kBreak)
                                                               : event.key;
      if (ending()) return;
      if (too_small_) {
        if (key.is(key_byte::kEscape) && event.count > 0) left_ = true;
        return;
      }
      // A report with count 3 queues the key three times, one with count 0 not at all.
      for (int i = 0; i < event.count; ++i) keys_.push_back(key);
      return;
    }
    case ConsoleEvent::Kind::kBell:
      if (too_small_ || ending()) return;
      system_->bell();
      return;
    case ConsoleEvent::Kind::kWindow:
      follow_window(event.columns, event.rows, event.redraw);
      return;
    case ConsoleEvent::Kind::kContinued:
      discard_typeahead();
      return;
    case ConsoleEvent::Kind::kGone:
      lost_ = true;
      keys_.clear();
      return;
  }
}

void BackendCore::take(const ConsoleEvents& events) {
  for (const ConsoleEvent& event : events) take(event);
}

void BackendCore::follow_window(int columns, int rows, bool redraw) {
  const bool was_small = too_small_;
  too_small_ = window_too_small(columns, rows);
  if (too_small_) {
    // The notice overwrites the window, so the next draw must not build on shown_.
    shown_valid_ = false;
    system_->draw_notice(make_size_notice(columns, rows, wording_));
  } else if (redraw || was_small) {
    draw_wanted(true);
  }
}

void BackendCore::draw_wanted(bool everything) {
  system_->draw(wanted_, shown(), everything);
  shown_ = wanted_;
  shown_valid_ = true;
}

void BackendCore::pump(bool block) {
  for (;;) {
    if (ending()) return;
    take(system_->take_notices());
    take(system_->read_input());
    // Tested before waiting, so a key already queued never blocks. Window reports or keys dropped
    // under the notice leave the queue empty, and a blocking call waits on.
    if (ending() || !keys_.empty() || !block) return;
    take(system_->wait());
  }
}

}  // namespace tibrask
