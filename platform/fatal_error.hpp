// The failure that ends the program with a report: what went wrong and
// where. It names no system and no console, so the byte file, the table and
// the command-line actions throw and catch it without the console model.
#pragma once

#include <cstdint>
#include <string>

namespace tibrask {

// A failure of the console or the file layer. It carries the message of
// its case and a location code; the main flow turns it into the report of
// TextConsole::fatal_error, the command-line actions into a line on
// standard error.
struct FatalError {
  std::string message;
  std::uint32_t location = 0;  // shown as XXXX:XXXX
};

// Every location code, the segment in the high half. The console set-up
// and the byte file put a detail in the low byte: the file number, or the
// system's error code.
namespace location {
// The console model refusing an argument.
inline constexpr std::uint32_t kMoveCursor = 0x0C01'0010;
inline constexpr std::uint32_t kSetForeground = 0x0C01'0020;
// Setting up the Windows console.
inline constexpr std::uint32_t kConsoleSetup = 0x0C01'0100;
// The save finding the file changed since it was loaded.
inline constexpr std::uint32_t kSaveCheck = 0x0E01'0100;
// The byte file.
inline constexpr std::uint32_t kOpen = 0x0F01'0100;
inline constexpr std::uint32_t kRead = 0x0F01'0200;
inline constexpr std::uint32_t kWrite = 0x0F01'0300;
inline constexpr std::uint32_t kNumber = 0x0F01'0400;
inline constexpr std::uint32_t kLock = 0x0F01'0500;
}  // namespace location

}  // namespace tibrask
