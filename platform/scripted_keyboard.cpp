/*
 * Plays back a queue of key strings in which an empty optional marks a gap. Typing adds at the
 * back, reads take from the front, and screen and discard calls are only recorded.
 */
#include "platform/scripted_keyboard.hpp"

namespace tibrask {

ScriptedKeyboard::ScriptedKeyboard(std::vector<std::string> keys)
    : keys_(keys.begin(), keys.end()) {}

void ScriptedKeyboard::type(const std::string& key) { keys_.emplace_back(key); }

void ScriptedKeyboard::type_text(std::string_view text) {
  for (char c : text) keys_.emplace_back(std::string(1, c));
}

void ScriptedKeyboard::gap() { keys_.emplace_back(std::nullopt); }

void ScriptedKeyboard::show(const Screen& screen) {
  ++shows;
  last_shown = &screen;
}

std::string ScriptedKeyboard::read_key(bool wait) {
  // A waiting read passes over gaps; a poll stops at the first.
  while (!keys_.empty()) {
    std::optional<std::string> key = std::move(keys_.front());
    keys_.pop_front();
    if (key) return *key;
    if (!wait) return "";
  }
  if (wait) throw ScriptExhausted{};
  return "";
}

// Drops leading gaps but leaves the key queued for read_key.
void ScriptedKeyboard::wait_for_input() {
  while (!keys_.empty() && !keys_.front()) keys_.pop_front();
  if (keys_.empty()) throw ScriptExhausted{};
}

void ScriptedKeyboard::discard_typeahead() { ++discards; }

}  // namespace tibrask
