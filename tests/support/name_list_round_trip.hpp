// Rules for name lists, checked on any table and any text: a table listed
// and applied back gives every field byte again, and no text breaks the
// parse. Shared by the fuzz target and the seeded property test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/name_list.hpp"
#include "table/name_table.hpp"
#include "tests/support/printable_check.hpp"

namespace tibrask::test {

// A table whose 55 fields, in order, hold bytes (zero bytes once it runs
// out), each name at its full width as after a load.
inline LevelNameTable table_from_bytes(std::string_view bytes) {
  LevelNameTable table;
  std::size_t next = 0;
  for (const FieldSpec& field : kFieldSpecs) {
    std::string name(static_cast<std::size_t>(field.width), '\0');
    for (char& c : name) c = next < bytes.size() ? bytes[next++] : '\0';
    table.set_name(field.number, name);
  }
  return table;
}

// The bytes each field holds once the table is saved.
inline std::vector<std::string> saved_fields(const LevelNameTable& table) {
  std::vector<std::string> fields;
  for (int entry = 1; entry <= kEntryCount; ++entry) fields.push_back(field_text(table, entry));
  return fields;
}

// Lists original and applies the list to other; every broken rule, described.
inline std::vector<std::string> check_list_round_trip(const LevelNameTable& original,
                                                      const LevelNameTable& other) {
  std::vector<std::string> failures;
  const std::string list = format_name_list(original);
  for (const char c : list) {
    const auto byte = static_cast<std::uint8_t>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
      failures.push_back("the list holds control byte " + std::to_string(byte));
      break;
    }
  }
  const AppliedList applied = apply_name_list(other, list);
  for (const ListDiagnostic& diagnostic : applied.diagnostics) {
    failures.push_back("the list's own line " + describe_diagnostic("list", diagnostic));
  }
  const std::vector<std::string> want = saved_fields(original);
  const std::vector<std::string> got = saved_fields(applied.table);
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const auto k = static_cast<std::size_t>(entry - 1);
    if (got[k] != want[k]) {
      failures.push_back("entry " + std::to_string(entry) + " saves as \"" + spell_name(got[k]) +
                         "\", not \"" + spell_name(want[k]) + "\"");
    }
  }
  // Applied to the table it came from, the list changes nothing at all.
  const AppliedList same = apply_name_list(original, list);
  if (!same.changes.empty() || !(same.table == original)) {
    failures.push_back("applying a table's own list changes it");
  }
  return failures;
}

// Applies an arbitrary text to table; every broken rule, described. The
// names always fit their fields, one remark at most per line in line order,
// every remark and change reads safely on a terminal whatever the text
// holds, and a text without errors gives a table whose list applies back
// unchanged.
inline std::vector<std::string> check_any_list(const LevelNameTable& table, std::string_view text) {
  std::vector<std::string> failures;
  const AppliedList applied = apply_name_list(table, text);
  // The start of the text stands for a list file's name, which is as
  // arbitrary as its lines.
  const std::string_view source = text.substr(0, 64);
  int previous_line = 0;
  for (const ListDiagnostic& diagnostic : applied.diagnostics) {
    if (diagnostic.line <= previous_line) failures.push_back("diagnostics out of line order");
    previous_line = diagnostic.line;
    if (const std::string bad = first_unprintable(describe_diagnostic(source, diagnostic));
        !bad.empty()) {
      failures.push_back("the remark on line " + std::to_string(diagnostic.line) + " holds " + bad);
    }
  }
  for (const NameChange& change : applied.changes) {
    if (const std::string bad = first_unprintable(describe_change(change)); !bad.empty()) {
      failures.push_back("the change of entry " + std::to_string(change.entry) + " holds " + bad);
    }
  }
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    if (applied.table.name(entry).size() > static_cast<std::size_t>(field_spec(entry).width)) {
      failures.push_back("entry " + std::to_string(entry) + " is longer than its field");
    }
  }
  if (applied.ok()) {
    const AppliedList again = apply_name_list(applied.table, format_name_list(applied.table));
    if (!again.changes.empty() || !again.diagnostics.empty()) {
      failures.push_back("the applied table's list does not apply back unchanged");
    }
  }
  return failures;
}

}  // namespace tibrask::test
