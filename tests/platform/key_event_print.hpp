// Readable key events in failure messages, for the tests that compare the
// decoder's events (GoogleTest finds PrintTo in the event's namespace).
#pragma once

#include <ostream>

#include "platform/key_decoder.hpp"

namespace tibrask {

inline void PrintTo(const KeyEvent& event, std::ostream* os) {
  if (event.bell) {
    *os << "bell";
  } else if (event.key.is_ending()) {
    *os << "ending";
  } else if (event.key.kind() == Key::Kind::kExtended) {
    *os << "scan " << int{event.key.code()};
  } else if (event.key.kind() == Key::Kind::kCharacter) {
    *os << "byte " << int{event.key.code()};
  } else {
    *os << "none";
  }
}

}  // namespace tibrask
