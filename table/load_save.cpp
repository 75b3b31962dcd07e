#include <array>

#include "platform/console.hpp"
#include "table/name_table.hpp"

namespace tibrask {

// Reads each field with one block read; bytes past the end of the file are
// zero, so every name part has the full field width.
LevelNameTable load_names(ByteFile& files, int number, FilePosition base) {
  std::array<std::string, kEntryCount> names;
  for (const FieldSpec& field : kFieldSpecs) {
    std::string& name = names[field.number - 1];
    name.assign(static_cast<std::size_t>(field.width), '\0');
    files.read_block(number, base + field.offset, reinterpret_cast<std::uint8_t*>(name.data()),
                     name.size());
  }
  files.close_all();

  LevelNameTable table;
  for (const FieldSpec& field : kFieldSpecs) {
    LevelNameEntry& entry = table.entry(field.number);
    entry.label = label_prefix(field.number) + names[field.number - 1];
    entry.field = &field;
  }
  return table;
}

// Writes each field text with one write at its field; the marker, the gap
// byte, the separators and everything after field 55 are left alone.
void save_names(TextConsole& console, ByteFile& files, const LevelNameTable& table,
                FilePosition base) {
  console.clear_screen();
  std::array<std::string, kEntryCount> texts;
  for (int k = 1; k <= kEntryCount; ++k) texts[k - 1] = field_text(table, k);

  files.open_bytes(kResourceFileName, kResourceFileNumber);
  for (const FieldSpec& field : kFieldSpecs) {
    const std::string& text = texts[field.number - 1];
    files.write_block(kResourceFileNumber, base + field.offset,
                      reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  files.close_all();
  console.end_program();
}

}  // namespace tibrask
