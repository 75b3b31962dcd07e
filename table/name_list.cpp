#include "table/name_list.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/cp437.hpp"
#include "platform/text.hpp"
#include "table/list_encoding.hpp"

namespace tibrask {
namespace {

// True for the bytes the list writes as \xNN.
constexpr bool needs_hex_escape(std::uint8_t byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0xFF;
}

// A name byte read from a list line, or why the text cannot give one.
struct ByteOrError {
  std::uint8_t byte = 0;
  std::string error;
};

// The name byte of a character of a list line, by the rule for typed
// characters; otherwise why it cannot give one.
ByteOrError byte_of_character(char32_t ch) {
  if (const auto byte = typed_character_byte(ch)) return {*byte, ""};
  if (ch < 0x20 || ch == 0x7F) {
    return {0, "control character " + code_point_name(ch) + " in the name; write the byte as \\x" +
                   hex_byte(static_cast<std::uint8_t>(ch))};
  }
  if (is_c1_control(ch)) {
    return {0, "control character " + code_point_name(ch) + " is not in code page 437"};
  }
  std::string character;
  append_utf8(character, ch);
  const std::string shown = printable_text(character);
  // A character of the code page that typing refuses is a control byte's glyph.
  if (const auto control = cp437_byte(ch)) {
    return {0, "'" + shown + "' is the glyph of control byte 0x" + hex_byte(*control) +
                   ", which cannot be typed; write it as \\x" + hex_byte(*control)};
  }
  return {0, "'" + shown + "' (" + code_point_name(ch) + ") is not in code page 437"};
}

// Reads the escape at pos (a backslash) into byte and advances pos past it;
// false when it is not \\ or \xNN.
bool read_escape(std::string_view text, std::size_t& pos, std::uint8_t& byte) {
  const std::string_view rest = text.substr(pos);
  if (rest.size() >= 2 && rest[1] == '\\') {
    byte = '\\';
    pos += 2;
    return true;
  }
  if (rest.size() < 4 || rest[1] != 'x') return false;
  const auto high = hex_value(rest[2]);
  const auto low = hex_value(rest[3]);
  if (!high || !low) return false;
  byte = static_cast<std::uint8_t>(*high << 4 | *low);
  pos += 4;
  return true;
}

// The name bytes of line from pos on (just after "NN. "), or the first
// error in them. Columns count characters from 1 at the line's start.
std::string decode_name(std::string_view line, std::size_t pos, std::string& bytes) {
  std::size_t column = pos + 1;  // what comes before pos is ASCII
  while (pos < line.size()) {
    const std::size_t start = pos;
    std::uint8_t byte = 0;
    if (line[pos] == '\\') {
      if (!read_escape(line, pos, byte)) {
        return "malformed escape at column " + std::to_string(column) +
               "; write a backslash as \\\\ and a byte as \\x and two hex digits";
      }
      column += pos - start;
    } else {
      const std::optional<char32_t> ch = decode_utf8(line, pos);
      if (!ch) return "not valid UTF-8 at column " + std::to_string(column);
      ByteOrError result = byte_of_character(*ch);
      if (!result.error.empty()) return result.error + " (column " + std::to_string(column) + ")";
      byte = result.byte;
      ++column;
    }
    bytes += static_cast<char>(byte);
  }
  return "";
}

// text without its trailing spaces.
std::string_view without_trailing_spaces(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// True for a line holding nothing but spaces and tabs.
bool is_blank(std::string_view line) { return line.find_first_not_of(" \t") == line.npos; }

// One "NN. name" line read: the entry and its name bytes, or an error.
struct ParsedLine {
  int entry = 0;
  std::string number;  // the digits as written
  std::string name;    // without trailing spaces
  std::string error;
};

// Reads a line that is neither blank nor a comment.
ParsedLine parse_line(std::string_view line) {
  ParsedLine parsed;
  std::size_t pos = 0;
  int value = 0;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
    // Capped, since only whether it lies in 1-55 matters.
    value = std::min(value * 10 + (line[pos] - '0'), 1000);
    ++pos;
  }
  parsed.number = std::string(line.substr(0, pos));
  if (pos == 0) {
    parsed.error = "expected a line of the form 'NN. name'";
  } else if (value < 1 || value > kEntryCount) {
    parsed.error = "no entry " + parsed.number + "; the entries are 01 to 55";
  } else if (pos == line.size() || line[pos] != '.') {
    parsed.error = "expected '.' after the entry number";
  } else if (pos + 1 < line.size() && line[pos + 1] != ' ') {
    parsed.error = "expected a space after '" + parsed.number + ".'";
  } else {
    parsed.entry = value;
    parsed.error = decode_name(line, std::min(pos + 2, line.size()), parsed.name);
    parsed.name = std::string(without_trailing_spaces(parsed.name));
  }
  return parsed;
}

// The lines of a text: split at LF, one CR before each LF dropped, no line
// after a final LF.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != text.npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = end == text.npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

// The warning for a name longer than its field.
std::string cut_warning(int entry, std::string_view cut) {
  return label_prefix(entry) + "name longer than its field of " +
         std::to_string(field_spec(entry).width) + " characters, cut to \"" + spell_name(cut) +
         "\"";
}

}  // namespace

std::string spell_name(std::string_view bytes) {
  std::string out;
  for (const char c : without_trailing_spaces(bytes)) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (needs_hex_escape(byte)) {
      out += "\\x" + hex_byte(byte);
    } else if (byte == '\\') {
      out += "\\\\";
    } else {
      append_utf8(out, kCp437Glyphs[byte]);
    }
  }
  return out;
}

std::string list_line(const LevelNameTable& table, int entry) {
  return label_prefix(entry) + spell_name(table.name(entry));
}

std::string format_name_list(const LevelNameTable& table) {
  std::string text;
  for (int entry = 1; entry <= kEntryCount; ++entry) text += list_line(table, entry) + '\n';
  return text;
}

bool AppliedList::ok() const {
  for (const ListDiagnostic& diagnostic : diagnostics) {
    if (diagnostic.kind == ListDiagnostic::Kind::kError) return false;
  }
  return true;
}

AppliedList apply_name_list(const LevelNameTable& current, std::string_view bytes) {
  const DecodedList decoded = decode_list_bytes(bytes);
  AppliedList result{current, {}, {}};
  std::array<int, kEntryCount> listed_on{};  // line of each entry's first listing
  const std::vector<std::string_view> lines = split_lines(decoded.text);
  auto encoding_error = decoded.errors.begin();
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int number = static_cast<int>(index) + 1;  // lines are counted from 1
    const std::string_view line = lines[index];
    // A line that is not valid text is an error of its own, whatever it holds.
    if (encoding_error != decoded.errors.end() && encoding_error->line == number) {
      result.diagnostics.push_back({ListDiagnostic::Kind::kError, number, encoding_error->message});
      ++encoding_error;
      continue;
    }
    if (is_blank(line) || line.front() == '#') continue;
    ParsedLine parsed = parse_line(line);
    if (parsed.error.empty() && listed_on[entry_index(parsed.entry)] != 0) {
      parsed.error = "entry " + label_prefix(parsed.entry).substr(0, 2) +
                     " is listed again (first on line " +
                     std::to_string(listed_on[entry_index(parsed.entry)]) + ")";
    }
    if (!parsed.error.empty()) {
      result.diagnostics.push_back({ListDiagnostic::Kind::kError, number, parsed.error});
      continue;
    }
    listed_on[entry_index(parsed.entry)] = number;
    result.table.set_name(parsed.entry, parsed.name);
    const std::string& kept = result.table.name(parsed.entry);
    if (kept.size() < parsed.name.size()) {
      result.diagnostics.push_back(
          {ListDiagnostic::Kind::kWarning, number, cut_warning(parsed.entry, kept)});
    }
  }
  // Errors past the last line: text that could not be decoded at all.
  for (; encoding_error != decoded.errors.end(); ++encoding_error) {
    result.diagnostics.push_back(
        {ListDiagnostic::Kind::kError, encoding_error->line, encoding_error->message});
  }
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string_view before = without_trailing_spaces(current.name(entry));
    const std::string_view after = without_trailing_spaces(result.table.name(entry));
    if (before == after) {
      // Equal but for trailing spaces: the entry keeps its bytes exactly.
      result.table.set_name(entry, current.name(entry));
    } else {
      result.changes.push_back({entry, std::string(before), std::string(after)});
    }
  }
  return result;
}

namespace {

// A name in list spelling as the change report shows it: in double quotes,
// each '"' in it as \x22, when it would otherwise read two ways (it holds
// " -> ", or ends in " ->" so that it would join the arrow after it, begins
// or ends with a space, or begins with '"'); otherwise as it is.
std::string report_spelling(std::string_view bytes) {
  std::string spelled = spell_name(bytes);
  const bool unclear = spelled.find(" -> ") != std::string::npos || spelled.ends_with(" ->") ||
                       spelled.starts_with(' ') || spelled.ends_with(' ') ||
                       spelled.starts_with('"');
  if (!unclear) return spelled;
  std::string quoted = "\"";
  for (const char c : spelled) quoted += c == '"' ? std::string("\\x22") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string describe_change(const NameChange& change) {
  return label_prefix(change.entry) + report_spelling(change.old_name) + " -> " +
         report_spelling(change.new_name);
}

std::string describe_diagnostic(std::string_view source, const ListDiagnostic& diagnostic) {
  std::string text = printable_text(source) + ":" + std::to_string(diagnostic.line) + ": ";
  if (diagnostic.kind == ListDiagnostic::Kind::kWarning) text += "warning: ";
  return text + diagnostic.message;
}

std::vector<std::string> describe_diagnostics(std::string_view source,
                                              const std::vector<ListDiagnostic>& diagnostics) {
  const std::size_t described = std::min(diagnostics.size(), kDescribedDiagnostics);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < described; ++i) {
    lines.push_back(describe_diagnostic(source, diagnostics[i]));
  }
  if (const std::size_t more = diagnostics.size() - described; more != 0) {
    lines.push_back("... and " + std::to_string(more) +
                    (more == 1 ? " more problem" : " more problems") + " in " +
                    printable_text(source));
  }
  return lines;
}

}  // namespace tibrask
