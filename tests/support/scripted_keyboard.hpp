// A console for tests: the real backend core over a system part whose input
// follows a script, so that a test meets every rule of the real consoles
// (the key queue, the waits, the notice of a window too small and Esc on
// it, the ends) as the program does. Every frame drawn is kept. A gap in
// the script is a moment with no key waiting: a poll there returns no key
// and uses the gap up, so keys after it count as typed later (a discard of
// type-ahead stops at the gap). When the script runs out, a key wait finds
// the console gone, as after a hang-up, and so does every read after it,
// so the program under test ends by itself. While the interrupt keys are
// on, Ctrl+C is a stop request, as the terminal makes it one; turning them
// on stands for a time without reading keys (the search), during which the
// keys up to the next gap are typed: a Ctrl+C among them is a stop request
// at once.
#pragma once

#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/backend_core.hpp"
#include "platform/console_system.hpp"
#include "platform/key.hpp"
#include "platform/text_console.hpp"

namespace tibrask::test {

// The ordinary key of a character, for key tables.
constexpr Key key_char(char c) { return Key::character(static_cast<std::uint8_t>(c)); }

// The pause of the reports in tests: short, and not the program's, so that
// a test can tell it was passed on.
inline constexpr std::chrono::milliseconds kTestPause{20};

// The keys the tests type most.
namespace keys {
inline constexpr Key kUp = Key::extended(scan::kUp);
inline constexpr Key kDown = Key::extended(scan::kDown);
inline constexpr Key kLeft = Key::extended(scan::kLeft);
inline constexpr Key kRight = Key::extended(scan::kRight);
inline constexpr Key kHome = Key::extended(scan::kHome);
inline constexpr Key kEnd = Key::extended(scan::kEnd);
inline constexpr Key kIns = Key::extended(scan::kInsert);
inline constexpr Key kDel = Key::extended(scan::kDelete);
inline constexpr Key kF1 = Key::extended(scan::kF1);
inline constexpr Key kEnter = Key::character(key_byte::kEnter);
inline constexpr Key kEsc = Key::character(key_byte::kEscape);
}  // namespace keys

class ScriptedKeyboard : public ConsoleBackend {
 public:
  ScriptedKeyboard();
  explicit ScriptedKeyboard(std::vector<Key> keys);
  ~ScriptedKeyboard() override;
  ScriptedKeyboard(const ScriptedKeyboard&) = delete;
  ScriptedKeyboard& operator=(const ScriptedKeyboard&) = delete;

  // Adds to the end of the script.
  void type(Key key);
  void type_text(std::string_view text);  // one character key per byte
  void type_extended(std::uint8_t scan_code) { type(Key::extended(scan_code)); }
  void gap();
  // The window shrinks below 80 x 25 and Esc is pressed on its notice.
  void escape_on_notice();
  // A signal or console control event asks the program to end.
  void stop_request();

  void show(const Screen& screen) override { core_->show(screen); }
  // Also keeps the frame on show as the key is read.
  Key read_key(bool wait) override;
  void wait_for_input() override { core_->wait_for_input(); }
  void discard_typeahead() override { core_->discard_typeahead(); }
  void set_interrupt_keys(bool on) override { core_->set_interrupt_keys(on); }
  bool stop_requested() const override { return core_->stop_requested(); }
  void bell() override { core_->bell(); }
  void pause(std::chrono::milliseconds time) override;

  // What is left of the script, gaps included.
  std::size_t keys_left() const { return script_.size(); }
  // True once a wait found the script empty.
  bool ran_out() const { return ran_out_; }
  // True when the program polled an empty script over and over instead of
  // waiting; the console is then gone, so the test ends and can fail.
  bool spun() const { return spun_; }

  int bells = 0;
  int pauses = 0;
  std::chrono::milliseconds last_pause{0};
  int discards = 0;
  // Whether the interrupt keys are on, and how often they were turned on.
  bool interrupt_keys = false;
  int interrupt_keys_turned_on = 0;
  // Every frame drawn, in order, and whether the interrupt keys were on as
  // each was drawn.
  std::vector<Screen> frames;
  std::vector<bool> interrupt_keys_at_frames;
  // The frame on show when each key was read.
  std::vector<Screen> at_reads;

 private:
  class System;

  // One step of the script: something that happens on the console, a gap,
  // or a stop request.
  struct Step {
    enum class Kind : std::uint8_t { kEvent, kGap, kStopRequest };
    Kind kind = Kind::kEvent;
    ConsoleEvent event;
  };

  std::deque<Step> script_;
  bool ran_out_ = false;
  bool spun_ = false;
  bool stop_requested_ = false;
  int empty_polls_ = 0;
  BackendCore::Clock::time_point clock_{};
  // Built last: its system part reads the script above.
  std::unique_ptr<BackendCore> core_;
};

}  // namespace tibrask::test
