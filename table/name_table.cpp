#include "table/name_table.hpp"

namespace tibrask {

// The prefix of entry k's label: two digits, a full stop and a space.
std::string label_prefix(int entry) {
  return std::string{static_cast<char>('0' + entry / 10),
                     static_cast<char>('0' + entry % 10), '.', ' '};
}

// The label's name part, at most the field width, padded with spaces to it.
std::string field_text(const LevelNameTable& table, int entry) {
  const auto width = static_cast<std::size_t>(field_spec(entry).width);
  const MenuLabel& label = table.entry(entry).label;
  std::string text;
  if (label.size() > kPrefixLength) text = label.substr(kPrefixLength, width);
  text.resize(width, ' ');
  return text;
}

}  // namespace tibrask
