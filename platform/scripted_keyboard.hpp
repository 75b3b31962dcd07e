// A console backend for tests: keys come from a script, the screen is only
// counted. A gap in the script is a moment with no key waiting: a poll there
// returns "" and uses the gap up, so keys after it count as typed later (a
// discard of type-ahead stops at the gap). When the script runs out, a wait
// for a key throws ScriptExhausted, so a loop that never returns can still
// be tested.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.hpp"

namespace tibrask {

struct ScriptExhausted {};

class ScriptedKeyboard final : public ConsoleBackend {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(std::vector<std::string> keys);

  // Adds key strings to the end of the script.
  void type(const std::string& key);
  void type_text(std::string_view text);  // one key per byte
  void gap();

  void show(const Screen& screen) override;
  std::string read_key(bool wait) override;
  void wait_for_input() override;
  void discard_typeahead() override;
  void bell() override { ++bells; }
  void pause() override { ++pauses; }

  std::size_t keys_left() const { return keys_.size(); }

  int bells = 0;
  int pauses = 0;
  int shows = 0;
  int discards = 0;
  const Screen* last_shown = nullptr;

 private:
  std::deque<std::optional<std::string>> keys_;  // nullopt: a gap
};

}  // namespace tibrask
