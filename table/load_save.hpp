// The load and the save of the level-name table: the file opened, searched
// and read, and the 55 fields written back as one transaction under the
// file's lock. No screen here: every operation takes the file it works on.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/byte_file.hpp"
#include "table/name_table.hpp"

namespace tibrask {

// The file number the table operations open their file as.
inline constexpr int kResourceFileNumber = 1;

// Opens path, searches it for the marker and closes it again; the base
// position, or nothing when the file holds no table. A missing file holds
// none: it is never created. Nor does what is no regular file (a FIFO, a
// device, a socket), which the byte file refuses without opening it.
std::optional<FilePosition> find_table_read_only(ByteFile& files,
                                                 const std::filesystem::path& path);

// Reads the 55 fields from base of the file open as kResourceFileNumber;
// bytes past the end of the file are zero.
LevelNameTable read_names_in_open_file(ByteFile& files, FilePosition base);

// The lock wait the program passes to the functions below: how long a save
// waits for another run of ours to give up the file's lock, and a read for
// a save to give it up.
inline constexpr std::chrono::milliseconds kLockWait{2000};

// Opens path read-only (never creating it), takes the lock shared, waiting
// up to lock_wait for a save of another run, reads the 55 fields from base
// and closes it, releasing the lock.
LevelNameTable load_names_read_only(ByteFile& files, const std::filesystem::path& path,
                                    FilePosition base, std::chrono::milliseconds lock_wait);

// A table found in a file: where it lies and the 55 names it holds.
struct FoundTable {
  FilePosition base = 0;
  LevelNameTable table;
};

// Opens path read-only, so that it is neither created nor changed, searches
// it, reads the 55 fields under the shared lock as load_names_read_only does
// and closes it; nothing when the file holds no table.
std::optional<FoundTable> read_table_read_only(ByteFile& files, const std::filesystem::path& path,
                                               std::chrono::milliseconds lock_wait);

// Opens path as kResourceFileNumber, never creating it, and takes its lock,
// waiting up to lock_wait for another run that holds it, then searches the
// file and reads the 55 fields, leaving it open and locked for write_names;
// nothing, and the file closed, when it holds no table.
std::optional<FoundTable> read_table_locked_for_writing(ByteFile& files,
                                                        const std::filesystem::path& path,
                                                        std::chrono::milliseconds lock_wait);

// Writes table at base into the file open and locked as kResourceFileNumber,
// so that the file either ends with exactly the fields of table or stays as
// it was:
// - it reads back the marker and the 55 fields, and unless they are those
//   of expected (the fields as this run last saw the file hold them), it
//   writes nothing and fails with kFileChangedMessage;
// - it writes every field, padded to its width, then makes the bytes
//   durable; nothing outside the 55 fields is written;
// - when a write or the sync fails, it puts back the bytes it had changed
//   and the file's old length, and fails with that first failure. When
//   putting them back fails too, the failure's message ends with
//   kNotRestoredNote, and expected becomes what the file holds now.
// After a good save expected is table.
void write_names(ByteFile& files, FilePosition base, const LevelNameTable& table,
                 LevelNameTable& expected);

// The whole save: the locked open (waiting up to lock_wait), write_names
// and the close, also on failure. A missing file is not created again but
// fails with kFileChangedMessage.
void save_names(ByteFile& files, const std::filesystem::path& path, const LevelNameTable& table,
                FilePosition base, LevelNameTable& expected, std::chrono::milliseconds lock_wait);

// The failure of a save into a file that changed since it was loaded.
inline constexpr std::string_view kFileChangedMessage = "File changed since it was loaded";
// Added to a save's failure when the bytes it had written could not all be
// put back.
inline constexpr std::string_view kNotRestoredNote = "; the file is left part-written";

}  // namespace tibrask
