// The program's spine: the title screen, the search, then the error screen
// or the menu, and the save.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace tibrask {

class TextConsole;
class ByteFile;

// The 1-based column at which a text of this length starts when centred on
// an 80-column row, halves rounded to the even column.
int centred_column(std::size_t length);
// Writes text centred on the given row and ends the line.
void center_text(TextConsole& console, int row, std::string_view text);

// Runs the whole program on the resource file at path and returns the exit
// status; every platform failure is reported on the console first.
int run_program(TextConsole& console, ByteFile& files, const std::filesystem::path& path);

}  // namespace tibrask
