// The program's spine: the title screen, the search, then the error screen
// or the menu, and the save.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tibrask {

class TextConsole;
class ByteFile;

// The 1-based column at which a text of this length starts when centred on
// an 80-column row, halves rounded to the even column.
int centred_column(std::size_t length);
// Writes text centred on the given row and ends the line.
void center_text(TextConsole& console, int row, std::string_view text);

// The line of the failure report of a save that offers to try it again,
// and the key that does (in either case).
inline constexpr std::string_view kRetryOffer = "Press R to try the save again.";
inline constexpr char kRetryKey = 'R';
// The line in its place when the file changed since it was loaded, which no
// second try can mend: the renames go to standard error as the program
// ends, as a list that --apply takes.
inline constexpr std::string_view kRenamesKeptNote =
    "The renames are kept and printed at the end, to --apply once the file is right.";

// How the program ended: the renames the file does not hold because the
// save failed or was never reached (Ctrl+C in the prompt, a stop request,
// the console gone), as name-list lines; "" when there are none, or when the
// user threw them away with Esc (menu/menu_loop.hpp lists every end).
struct ProgramEnd {
  std::string unsaved;
};

// Runs the whole program on the resource file at path; every platform
// failure is reported on the console first. A missing file holds no table:
// it is never created.
ProgramEnd run_program(TextConsole& console, ByteFile& files, const std::filesystem::path& path);

}  // namespace tibrask
