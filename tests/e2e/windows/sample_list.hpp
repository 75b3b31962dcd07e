// What --list prints for a fresh sample file, as the Windows tests compare it.
#pragma once

#include <string>

#include "table/name_table.hpp"

namespace tibrask::e2e {

// The list of a fresh sample, line by line; entry 7 as given.
inline std::string sample_list(const std::string& seventh = "Hi Flyer") {
  std::string list;
  for (const FieldSpec& field : kFieldSpecs) {
    const std::string name = field.number == 7 ? seventh : std::string(field.default_name);
    list += (field.number < 10 ? "0" : "") + std::to_string(field.number) + ". " + name + "\n";
  }
  return list;
}

}  // namespace tibrask::e2e
