// What both real consoles decide the same way, over the reports of their
// system part: the screen the console asked for and the one on show,
// whether the window is too small for it and the notice then, the queue of
// typed keys, the loop that waits for keys, Esc on the notice and the pause
// before a report. Nothing here touches a system.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "platform/console_backend.hpp"
#include "platform/console_system.hpp"
#include "platform/key.hpp"

namespace tibrask {

class BackendCore final : public ConsoleBackend {
 public:
  using Clock = ConsoleSystem::Clock;

  // Follows the system's window from its first size on.
  explicit BackendCore(std::unique_ptr<ConsoleSystem> system);

  void show(const Screen& screen) override;
  Key read_key(bool wait) override;
  void wait_for_input() override;
  void discard_typeahead() override;
  void set_interrupt_keys(bool on) override { system_->set_interrupt_keys(on); }
  bool stop_requested() const override { return system_->stop_requested(); }
  void bell() override;
  void pause(std::chrono::milliseconds time) override;

  // Acts on one report of the system part. A window too small shows the
  // notice; one large enough again, or one whose content was lost, gets the
  // whole screen. Keys typed while the notice shows are dropped, as the
  // screen they act on cannot be seen, and so are keys once the program is
  // ending; but Esc on the notice ends the program, whatever screen is
  // behind it: the key reads report ConsoleEnd::kEscapeOnNotice from then on.
  void take(const ConsoleEvent& event);
  // What the window shows now; null while it shows something else (nothing
  // drawn yet, or the notice).
  const Screen* shown() const { return shown_valid_ ? &shown_ : nullptr; }

 private:
  void take(const ConsoleEvents& events);
  // Follows a window of columns x rows: the notice while it is too small;
  // the whole screen again when redraw is true or it has grown large enough.
  void follow_window(int columns, int rows, bool redraw);
  // Draws the wanted screen over what shown() gives, then records that the
  // window shows it; everything redraws all of it.
  void draw_wanted(bool everything);
  // Why the program must end, once it must: left by Esc on the notice, the
  // console lost, or a stop request. Esc counts only before the others, so
  // whichever came first is the one reported.
  std::optional<ConsoleEnd> end() const;
  bool ending() const { return end().has_value(); }
  // Fills the key queue; blocks until a key or an end when block is true.
  void pump(bool block);

  std::unique_ptr<ConsoleSystem> system_;
  NoticeWording wording_;
  Screen wanted_;
  Screen shown_;
  bool shown_valid_ = false;
  bool too_small_ = false;
  bool lost_ = false;
  bool left_ = false;
  std::deque<Key> keys_;
};

}  // namespace tibrask
