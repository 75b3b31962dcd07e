#include "tests/support/scripted_keyboard.hpp"

namespace tibrask::test {

namespace {

// Empty polls in a row that count as spinning instead of waiting.
constexpr int kMaxEmptyPolls = 100;

// True for Ctrl+C, typed or sent as a control event.
bool is_ctrl_c(const ConsoleEvent& event) {
  return event.kind == ConsoleEvent::Kind::kBreak ||
         (event.kind == ConsoleEvent::Kind::kKey && event.key.is(key_byte::kBreak));
}

}  // namespace

// The system part: reports the script one step at a time and keeps what
// the core draws.
class ScriptedKeyboard::System final : public ConsoleSystem {
 public:
  explicit System(ScriptedKeyboard& keys) : k_(keys) {}

  NoticeWording wording() const override { return {L"window", true}; }
  WindowSize first_window() const override { return {}; }

  ConsoleEvents take_notices() override { return {}; }
  // The next step: an event, or nothing at a gap, which it uses up.
  ConsoleEvents read_input() override {
    if (k_.script_.empty()) {
      if (++k_.empty_polls_ <= kMaxEmptyPolls) return {};
      k_.spun_ = true;
      k_.ran_out_ = true;
      return {ConsoleEvent::gone()};
    }
    const Step step = k_.script_.front();
    k_.script_.pop_front();
    switch (step.kind) {
      case Step::Kind::kGap:
        return {};
      case Step::Kind::kStopRequest:
        k_.stop_requested_ = true;
        return {};
      case Step::Kind::kEvent:
        break;
    }
    k_.empty_polls_ = 0;
    if (k_.interrupt_keys && is_ctrl_c(step.event)) {
      k_.stop_requested_ = true;
      return {};
    }
    return {step.event};
  }
  // Passes the gaps; the console is gone once the script is used up.
  ConsoleEvents wait() override {
    k_.empty_polls_ = 0;
    while (!k_.script_.empty() && k_.script_.front().kind == Step::Kind::kGap) {
      k_.script_.pop_front();
    }
    if (!k_.script_.empty()) return {};
    k_.ran_out_ = true;
    return {ConsoleEvent::gone()};
  }
  void sleep_for(std::chrono::milliseconds time) override { k_.clock_ += time; }
  // Drops the keys typed up to the next gap.
  void flush_input() override {
    ++k_.discards;
    while (!k_.script_.empty() && k_.script_.front().kind == Step::Kind::kEvent) {
      k_.script_.pop_front();
    }
  }
  // A Ctrl+C among the keys up to the next gap, typed while the keys
  // interrupt, is a stop request at once, and no key.
  void set_interrupt_keys(bool on) override {
    k_.interrupt_keys = on;
    if (!on) return;
    ++k_.interrupt_keys_turned_on;
    for (auto step = k_.script_.begin();
         step != k_.script_.end() && step->kind != Step::Kind::kGap;) {
      if (step->kind == Step::Kind::kEvent && is_ctrl_c(step->event)) {
        k_.stop_requested_ = true;
        step = k_.script_.erase(step);
      } else {
        ++step;
      }
    }
  }
  bool stop_requested() const override { return k_.stop_requested_; }
  Clock::time_point now() const override { return k_.clock_; }

  void draw(const Screen& wanted, const Screen*, bool) override {
    k_.frames.push_back(wanted);
    k_.interrupt_keys_at_frames.push_back(k_.interrupt_keys);
  }
  void draw_notice(const SizeNotice&) override {}
  void bell() override { ++k_.bells; }

 private:
  ScriptedKeyboard& k_;
};

ScriptedKeyboard::ScriptedKeyboard()
    : core_(std::make_unique<BackendCore>(std::make_unique<System>(*this))) {}

ScriptedKeyboard::ScriptedKeyboard(std::vector<Key> keys) : ScriptedKeyboard() {
  for (const Key key : keys) type(key);
}

ScriptedKeyboard::~ScriptedKeyboard() = default;

void ScriptedKeyboard::type(Key key) {
  script_.push_back({Step::Kind::kEvent, ConsoleEvent::typed(key)});
}

void ScriptedKeyboard::type_text(std::string_view text) {
  for (char c : text) type(key_char(c));
}

void ScriptedKeyboard::gap() { script_.push_back({Step::Kind::kGap, {}}); }

void ScriptedKeyboard::escape_on_notice() {
  script_.push_back({Step::Kind::kEvent, ConsoleEvent::window(kColumns - 1, kRows, false)});
  type(keys::kEsc);
}

void ScriptedKeyboard::stop_request() { script_.push_back({Step::Kind::kStopRequest, {}}); }

Key ScriptedKeyboard::read_key(bool wait) {
  if (!frames.empty()) at_reads.push_back(frames.back());
  return core_->read_key(wait);
}

void ScriptedKeyboard::pause(std::chrono::milliseconds time) {
  ++pauses;
  last_pause = time;
  core_->pause(time);
}

}  // namespace tibrask::test
