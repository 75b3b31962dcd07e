// The 55 names as a text file: one line "NN. name" per entry, in UTF-8
// through the code page 437 glyphs, and the parse of such a file against a
// loaded table. Pure text in, text out: no file or stream is touched here.
//
// A name byte is written as its glyph, except:
//   0x00-0x1F, 0x7F  \xNN   (their glyphs would read back as control keys)
//   0xFF             \xFF   (its glyph, a no-break space, cannot be seen)
//   0x5C             \\     (the backslash starts an escape)
// The spaces that pad a field are left out. Reading accepts \xNN with any
// two hex digits for any byte, \\ for the backslash, and nothing else after
// a backslash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/name_table.hpp"

namespace tibrask {

// A name's bytes in list spelling, without its trailing spaces.
std::string spell_name(std::string_view bytes);

// Entry k's list line without its line end: "07. Hi Flyer".
std::string list_line(const LevelNameTable& table, int entry);

// The whole list: 55 lines in entry order, each ended by LF.
std::string format_name_list(const LevelNameTable& table);

// One remark about a line of a list text.
struct ListDiagnostic {
  enum class Kind { kError, kWarning };
  Kind kind;
  int line;  // 1-based
  std::string message;
};

// An entry whose name the list changes; both names without trailing spaces.
struct NameChange {
  int entry;
  std::string old_name;
  std::string new_name;
};

// What a list text does to a table.
struct AppliedList {
  LevelNameTable table;                     // the table with every change made
  std::vector<NameChange> changes;          // in entry order
  std::vector<ListDiagnostic> diagnostics;  // in line order

  // True when no line is in error, so the table may be saved.
  bool ok() const;
};

// Applies a list's bytes to current: entries it names get their new names
// (cut to the field width, with a warning), the others keep theirs. Blank
// lines, lines starting with '#', CRLF line ends, a leading UTF-8
// byte-order mark and UTF-16 with its mark are accepted; every line that
// does not parse is an error.
AppliedList apply_name_list(const LevelNameTable& current, std::string_view bytes);

// "12. old -> new", both names in list spelling. A name that would let the
// line read two ways (it holds " -> " or ends in " ->", begins or ends with
// a space, or begins with '"') is shown in double quotes, a '"' inside them
// as \x22.
std::string describe_change(const NameChange& change);

// "SOURCE:LINE: message", with "warning: " before a warning's message; the
// source is shown as printable_text shows it.
std::string describe_diagnostic(std::string_view source, const ListDiagnostic& diagnostic);

// How many of a list's diagnostics are described one by one; the rest are
// only counted, so that a file that is no list at all does not flood the
// screen.
inline constexpr std::size_t kDescribedDiagnostics = 20;

// describe_diagnostic's lines for the first kDescribedDiagnostics, then, if
// there are more, "... and N more problems in SOURCE" ("problem" for one).
std::vector<std::string> describe_diagnostics(std::string_view source,
                                              const std::vector<ListDiagnostic>& diagnostics);

}  // namespace tibrask
