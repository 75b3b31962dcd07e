#include "app/main_flow.hpp"

#include <optional>
#include <span>

#include "menu/menu.hpp"
#include "platform/byte_file.hpp"
#include "platform/console.hpp"
#include "platform/fatal_error.hpp"
#include "platform/stop.hpp"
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

// The phases from the title screen to the menu and the save, or to the
// error screen.
void run_phases(TextConsole& console, ByteFile& files, const std::filesystem::path& path) {
  console.clear_screen();
  show_lines(console, kTitleScreen);
  // The title stays up while the search reads the file.
  console.present();
  const std::optional<FilePosition> base = find_table(files, path);
  // A request to stop ends the search; the program ends without a screen more.
  if (pending_stop() != 0) return;
  console.clear_screen();
  if (!base) {
    show_lines(console, kErrorScreen);
    // Keys typed during the search must not dismiss the error screen.
    console.discard_keys();
    console.wait_key();
    return;
  }
  LevelNameTable table = load_names(files, path, *base);
  draw_menu(console, table);
  if (run_menu_loop(console, table) == MenuChoice::kSave) {
    console.clear_screen();
    save_names(files, path, table, *base);
  }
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

int run_program(TextConsole& console, ByteFile& files, const std::filesystem::path& path) {
  try {
    run_phases(console, files, path);
  } catch (const FatalError& failure) {
    files.close_all();
    console.fatal_error(failure.message, failure.location);
  }
  // The screen as the program leaves it, before the console is given back.
  console.present();
  return 0;
}

}  // namespace tibrask
