#include "app/main_flow.hpp"

#include <optional>
#include <span>
#include <string>

#include "menu/menu_loop.hpp"
#include "menu/menu_screen.hpp"
#include "platform/byte_file.hpp"
#include "platform/fatal_error.hpp"
#include "platform/text_console.hpp"
#include "table/load_save.hpp"
#include "table/name_list.hpp"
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

// The renamed entries of table whose fields differ from those loaded, as
// name-list lines.
std::string unsaved_renames(const LevelNameTable& loaded, const LevelNameTable& table) {
  std::string lines;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    if (field_text(table, entry) != field_text(loaded, entry)) {
      lines += list_line(table, entry) + '\n';
    }
  }
  return lines;
}

// True for the key that tries a failed save again.
bool is_retry(Key key) {
  return key.is(static_cast<std::uint8_t>(kRetryKey)) ||
         key.is(static_cast<std::uint8_t>(kRetryKey - 'A' + 'a'));
}

// Saves table, offering after each failure to try the whole save again,
// except after finding the file changed since the load, which a second try
// would find again. kSaved once it is saved; otherwise how the user left
// the failure report.
MenuEnd save_with_retries(TextConsole& console, ByteFile& files, const std::filesystem::path& path,
                          const LevelNameTable& table, FilePosition base,
                          LevelNameTable& expected) {
  for (;;) {
    // The screen goes blank while the save runs, so that a retry is seen.
    console.clear_screen();
    console.present();
    try {
      save_names(files, path, table, base, expected, kLockWait);
      return MenuEnd::kSaved;
    } catch (const FatalError& failure) {
      // save_names has closed the file: the report waits with it closed.
      const bool changed = failure.location == location::kSaveCheck;
      const Key key = console.fatal_error(failure.message, failure.location,
                                          changed ? kRenamesKeptNote : kRetryOffer);
      if (key.is_ending()) return menu_end(key.ending());
      if (changed || !is_retry(key)) return MenuEnd::kSaveFailed;
    }
  }
}

// Gives the search of files the console's stop requests as its check for
// when to give up, for as long as it lives.
class GiveUpOnStop {
 public:
  GiveUpOnStop(ByteFile& files, const TextConsole& console) : files_(files) {
    files_.set_give_up([&console] { return console.stop_requested(); });
  }
  ~GiveUpOnStop() { files_.set_give_up({}); }
  GiveUpOnStop(const GiveUpOnStop&) = delete;
  GiveUpOnStop& operator=(const GiveUpOnStop&) = delete;

 private:
  ByteFile& files_;
};

// Shows the screen drawn so far and searches path for the table as
// find_table_read_only does; it gives up at a stop request of the console,
// and Ctrl+C meanwhile makes one, as an interrupt ends a program that reads
// no keys. The keys interrupt before the screen goes out, so a Ctrl+C typed
// once it is seen is never taken for a key.
std::optional<FilePosition> find_table_interruptible(TextConsole& console, ByteFile& files,
                                                     const std::filesystem::path& path) {
  const GiveUpOnStop give_up(files, console);
  const InterruptKeys interrupt(console);
  console.present();
  return find_table_read_only(files, path);
}

// The phases from the title screen to the menu and the save, or to the
// error screen. unsaved receives the renames the file does not hold.
void run_phases(TextConsole& console, ByteFile& files, const std::filesystem::path& path,
                std::string& unsaved) {
  console.clear_screen();
  show_lines(console, kTitleScreen);
  // The title stays up while the search reads the file.
  const std::optional<FilePosition> base = find_table_interruptible(console, files, path);
  // A request to stop ends the search (Ctrl+C makes one then); the program
  // ends without a screen more.
  if (console.stop_requested()) return;
  console.clear_screen();
  if (!base) {
    show_lines(console, kErrorScreen);
    // Keys typed during the search must not dismiss the error screen.
    console.discard_keys();
    console.wait_key();
    return;
  }
  const LevelNameTable loaded = load_names_read_only(files, path, *base, kLockWait);
  LevelNameTable table = loaded;
  draw_menu(console, table);
  // Every end decides here what becomes of the renames; Done saves, and
  // the save ends in turn, saved or as its failure report was left.
  MenuEnd end = run_menu_loop(console, table);
  for (;;) {
    switch (end) {
      case MenuEnd::kDone: {
        LevelNameTable expected = loaded;
        end = save_with_retries(console, files, path, table, *base, expected);
        continue;
      }
      case MenuEnd::kSaved:
      case MenuEnd::kEscape:
      case MenuEnd::kEscapeOnNotice:
        return;
      case MenuEnd::kSaveFailed:
      case MenuEnd::kBreak:
      case MenuEnd::kStopRequest:
      case MenuEnd::kConsoleGone:
        unsaved = unsaved_renames(loaded, table);
        return;
    }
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

ProgramEnd run_program(TextConsole& console, ByteFile& files, const std::filesystem::path& path) {
  ProgramEnd end;
  try {
    run_phases(console, files, path, end.unsaved);
  } catch (const FatalError& failure) {
    files.close_all();
    console.fatal_error(failure.message, failure.location);
  }
  // The screen as the program leaves it, before the console is given back.
  console.present();
  return end;
}

}  // namespace tibrask
