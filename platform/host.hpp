// What the command line and the standard streams look like on this system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tibrask {

// The program's arguments, without the program name, as UTF-8 (on Windows
// taken from the wide command line, so any Unicode path survives).
std::vector<std::string> utf8_arguments(int argc, char** argv);
// A path named by UTF-8 text, and back.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);
// Standard input, output and error pass bytes unchanged (no CRLF translation).
void use_binary_stdio();
// Called once the program has printed something the user must read before it
// ends: where the window showing it would close with the program (a console
// of its own on Windows, as after a double-click), asks for a key and waits
// for it; elsewhere it does nothing.
void hold_window_for_reading();

}  // namespace tibrask
