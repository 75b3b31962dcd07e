// Fuzz target: the input gives a table's 537 field bytes, then a list text.
// The table listed and applied back must save the same bytes, and the text
// applied to the table must keep the parse's rules; any broken rule aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/support/name_list_round_trip.hpp"

// Checks one input and aborts on any broken rule.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tibrask;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view field_bytes = input.substr(0, kNameBytes);
  const std::string_view text = input.substr(field_bytes.size());
  const LevelNameTable table = test::table_from_bytes(field_bytes);

  std::vector<std::string> failures = test::check_list_round_trip(table, LevelNameTable{});
  const std::vector<std::string> parse_failures = test::check_any_list(table, text);
  failures.insert(failures.end(), parse_failures.begin(), parse_failures.end());
  if (!failures.empty()) {
    std::fprintf(stderr, "tibrask fuzz: %zu rule(s) broken:\n", failures.size());
    for (const std::string& failure : failures) std::fprintf(stderr, "  %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
