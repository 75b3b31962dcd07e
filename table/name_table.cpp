/*
 * Cuts each name to its field's width when it is set and pads it with spaces only when the field's
 * bytes are wanted.
 */
#include "table/name_table.hpp"

namespace tibrask {

void LevelNameTable::set_name(int entry, std::string_view text) {
  const auto width = static_cast<std::size_t>(field_spec(entry).width);
  names_[entry_index(entry)] = std::string(text.substr(0, width));
}

LevelNameTable default_name_table() {
  LevelNameTable table;
  for (const FieldSpec& field : kFieldSpecs) table.set_name(field.number, field.default_name);
  return table;
}

std::string field_text(const LevelNameTable& table, int entry) {
  std::string text = table.name(entry);
  // No name is longer than its width, so this only pads: "Go" in entry 8, width 3, becomes "Go ".
  text.resize(static_cast<std::size_t>(field_spec(entry).width), ' ');
  return text;
}

std::string label_prefix(int entry) {
  return {static_cast<char>('0' + entry / 10), static_cast<char>('0' + entry % 10), '.', ' '};
}

}  // namespace tibrask
