/*
 * Plays a queue of scripted keys to the program under test, with gaps held as empty optionals, and
 * keeps each frame shown. Once a wait or too many polls find the queue empty, reads that find it
 * empty return a stop.
 */
#include "tests/support/scripted_keyboard.hpp"

namespace tibrask::test {

ScriptedKeyboard::ScriptedKeyboard(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}

void ScriptedKeyboard::type(Key key) { keys_.emplace_back(key); }

void ScriptedKeyboard::type_text(std::string_view text) {
  for (char c : text) keys_.emplace_back(Key::character(static_cast<std::uint8_t>(c)));
}

void ScriptedKeyboard::gap() { keys_.emplace_back(std::nullopt); }

void ScriptedKeyboard::show(const Screen& screen) { frames.push_back(screen); }

namespace {

// Empty polls in a row that count as spinning instead of waiting.
constexpr int kMaxEmptyPolls = 100;

}  // namespace

Key ScriptedKeyboard::read_key(bool wait) {
  if (!frames.empty()) at_reads.push_back(frames.back());
  while (!keys_.empty()) {
    std::optional<Key> key = keys_.front();
    keys_.pop_front();
    if (key) {
      empty_polls_ = 0;
      if (key->is_stop()) left_by_escape_ = true;
      return *key;
    }
    if (!wait) return Key();
  }
  if (!wait && !ran_out_) {
    // Polls 1 to 100 of an empty script return no key; poll 101 sets spun_ and falls through to
    // the stop. A key or a wait restarts the count.
    if (++empty_polls_ <= kMaxEmptyPolls) return Key();
    spun_ = true;
  }
  ran_out_ = true;
  return Key::stop();
}

void ScriptedKeyboard::wait_for_input() {
  empty_polls_ = 0;
  while (!keys_.empty() && !keys_.front()) keys_.pop_front();
  if (keys_.empty()) ran_out_ = true;
}

}  // namespace tibrask::test
