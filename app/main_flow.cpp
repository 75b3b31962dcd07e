#include "app/main_flow.hpp"

#include <optional>
#include <span>

#include "menu/menu.hpp"
#include "platform/byte_file.hpp"
#include "platform/console.hpp"
#include "table/name_table.hpp"

namespace tibrask {
namespace {

struct ScreenLine {
  int row;
  std::string_view text;
};

constexpr ScreenLine kTitleScreen[] = {
    {1, "Tibrask 1.0"},
    {2, "by Zumbrek"},
    {4, "Please wait - checking your elma.res-file..."},
};

constexpr ScreenLine kErrorScreen[] = {
    {1, "ERROR!"},
    {3, "Can't find level names..."},
    {4, "Press any key to quit"},
};

void show_lines(TextConsole& console, std::span<const ScreenLine> lines) {
  for (const ScreenLine& line : lines) center_text(console, line.row, line.text);
}

// The phases from the title screen to the menu loop, or to the error screen.
[[noreturn]] void run_phases(TextConsole& console, ByteFile& files) {
  console.clear_screen();
  show_lines(console, kTitleScreen);
  files.open_bytes(kResourceFileName, kResourceFileNumber);
  const std::optional<FilePosition> base = locate_table(files, kResourceFileNumber);
  files.close_all();
  console.clear_screen();
  if (!base) {
    show_lines(console, kErrorScreen);
    // Keys typed during the search must not dismiss the error screen.
    console.discard_keys();
    console.wait_key();
    console.end_program();
  }
  files.open_bytes(kResourceFileName, kResourceFileNumber);
  LevelNameTable table = load_names(files, kResourceFileNumber, *base);
  draw_menu(console, table);
  run_menu_loop(console, files, table, *base);
}

}  // namespace

int centred_column(std::size_t length) {
  // Twice the column is 82 - length; an odd value is a tie between two
  // columns, settled towards the even one.
  const int twice = kColumns + 2 - static_cast<int>(length);
  if (twice % 2 == 0) return twice / 2;
  const int below = (twice - 1) / 2;
  return below % 2 == 0 ? below : below + 1;
}

void center_text(TextConsole& console, int row, std::string_view text) {
  console.move_cursor(row, centred_column(text.size()));
  console.write_line(text);
}

void run_program(TextConsole& console, ByteFile& files) {
  try {
    run_phases(console, files);
  } catch (const FatalError& failure) {
    console.fatal_error(failure.message, failure.location);
  }
}

}  // namespace tibrask
