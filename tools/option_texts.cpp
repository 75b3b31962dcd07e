// Writes the texts made from the program's option table (app/command_line.hpp)
// at build time: the option list as --help shows it, the manual page's
// OPTIONS entries and the shell completions for bash, zsh and fish.
//
// Usage: tibrask-option-texts KIND OUT [TEMPLATE]
//   KIND: list-unix, list-windows (--help's list, indented four spaces),
//         man, bash, zsh, fish
//   With TEMPLATE, OUT is TEMPLATE with its line "@TIBRASK_OPTIONS@"
//   replaced by the text, each line ended as the template's lines are.
//
// Only the table's header is included, which needs no system and no other
// part of the program, so that a cross build can build this with the
// build machine's compiler.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"

namespace tibrask {
namespace {

constexpr std::string_view kMarker = "@TIBRASK_OPTIONS@";

// text with each line indented by indent.
std::string indented(std::string_view text, std::string_view indent) {
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out += std::string(indent) + std::string(text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return out;
}

// An option's help on one line, its lines joined by spaces.
std::string one_line(std::string_view help) {
  std::string line(help);
  for (char& ch : line) {
    if (ch == '\n') ch = ' ';
  }
  return line;
}

// text with each '-' escaped, as roff wants a minus sign in an option.
std::string roff_dashes(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '-') out += '\\';
    out += ch;
  }
  return out;
}

// The manual page's OPTIONS entries: a tagged paragraph each.
std::string manual_entries() {
  std::string out;
  for (const OptionDefinition& option : kOptions) {
    const std::string long_name = "\\-\\-" + roff_dashes(option.long_name);
    out += ".TP\n";
    if (!option.argument.empty()) {
      const std::string argument(option.argument);
      out +=
          ".BI " + long_name + " \" " + argument + "\\fR, \" " + long_name + "= " + argument + "\n";
    } else if (option.short_name != '\0') {
      out += ".BR \\-" + std::string(1, option.short_name) + " \", \" " + long_name + "\n";
    } else {
      out += ".B " + long_name + "\n";
    }
    out += std::string(option.manual) + "\n";
  }
  return out;
}

// Every name that can start an option, for a completion's word list.
std::vector<std::string> option_words() {
  std::vector<std::string> words;
  for (const OptionDefinition& option : kOptions) {
    words.push_back("--" + std::string(option.long_name));
  }
  for (const OptionDefinition& option : kOptions) {
    if (option.short_name != '\0') words.push_back(std::string{'-', option.short_name});
  }
  return words;
}

// The words that stand for an option that takes an argument: its long name
// and each prefix of it that names only it (as the program reads them).
std::vector<std::string> argument_option_words() {
  std::vector<std::string> words;
  for (const OptionDefinition& option : kOptions) {
    if (option.argument.empty()) continue;
    for (std::size_t length = 1; length <= option.long_name.size(); ++length) {
      const std::string_view prefix = option.long_name.substr(0, length);
      int named = 0;
      for (const OptionDefinition& other : kOptions) {
        if (other.long_name.starts_with(prefix)) ++named;
      }
      if (named == 1) words.push_back("--" + std::string(prefix));
    }
  }
  return words;
}

// words joined by separator.
std::string joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (const std::string& word : words) {
    out += (out.empty() ? "" : std::string(separator)) + word;
  }
  return out;
}

std::string bash_completion() {
  return "# shellcheck shell=bash\n"
         "# bash completion for tibrask, made by the build from the program's option\n"
         "# table.\n"
         "_tibrask() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev='' i\n"
         "  if ((COMP_CWORD > 0)); then\n"
         "    prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  fi\n"
         "  COMPREPLY=()\n"
         "  # After \"--\" every word is a PATH.\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
         "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "      return\n"
         "    fi\n"
         "  done\n"
         "  case $prev in\n"
         "    " +
         joined(argument_option_words(), " | ") +
         ")\n"
         "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "      return\n"
         "      ;;\n"
         "  esac\n"
         "  case $cur in\n"
         "    -*)\n"
         "      mapfile -t COMPREPLY < <(compgen -W '" +
         joined(option_words(), " ") +
         "' -- \"$cur\")\n"
         "      ;;\n"
         "    *)\n"
         "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "      ;;\n"
         "  esac\n"
         "}\n"
         "complete -o filenames -F _tibrask tibrask\n";
}

// text inside single quotes for zsh's _arguments description: a quote
// closes, escapes and reopens; brackets are escaped.
std::string zsh_description(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '\'') {
      out += "'\\''";
    } else if (ch == '[' || ch == ']') {
      out += std::string{'\\', ch};
    } else {
      out += ch;
    }
  }
  return out;
}

std::string zsh_completion() {
  std::string out =
      "#compdef tibrask\n"
      "# zsh completion for tibrask, made by the build from the program's option\n"
      "# table.\n"
      "_arguments -s -S \\\n";
  for (const OptionDefinition& option : kOptions) {
    const std::string long_name = "--" + std::string(option.long_name);
    const std::string description = "[" + zsh_description(one_line(option.help)) + "]";
    if (option.short_name != '\0') {
      const std::string short_name{'-', option.short_name};
      out += "  '(" + short_name + " " + long_name + ")'{" + short_name + "," + long_name + "}'" +
             description;
    } else if (!option.argument.empty()) {
      out += "  '" + long_name + "=" + description + ":" + std::string(option.argument) + ":_files";
    } else {
      out += "  '" + long_name + description;
    }
    out += "' \\\n";
  }
  out += "  '1:PATH:_files'\n";
  return out;
}

// text inside single quotes for fish: backslashes and quotes escaped.
std::string fish_quoted(std::string_view text) {
  std::string out = "'";
  for (const char ch : text) {
    if (ch == '\\' || ch == '\'') out += '\\';
    out += ch;
  }
  return out + "'";
}

std::string fish_completion() {
  std::string out =
      "# fish completion for tibrask, made by the build from the program's option\n"
      "# table.\n";
  for (const OptionDefinition& option : kOptions) {
    out += "complete -c tibrask";
    if (option.short_name != '\0') out += " -s " + std::string(1, option.short_name);
    out += " -l " + std::string(option.long_name);
    if (!option.argument.empty()) out += " -r";
    out += " -d " + fish_quoted(one_line(option.help)) + "\n";
  }
  return out;
}

// The text of kind, or "" for a kind there is not.
std::string text_of(std::string_view kind) {
  if (kind == "list-unix") return indented(option_list(false), "    ");
  if (kind == "list-windows") return indented(option_list(true), "    ");
  if (kind == "man") return manual_entries();
  if (kind == "bash") return bash_completion();
  if (kind == "zsh") return zsh_completion();
  if (kind == "fish") return fish_completion();
  return "";
}

// template_text with its marker line replaced by text, in the template's
// line ends; "" when there is no marker line.
std::string filled(const std::string& template_text, const std::string& text) {
  const bool crlf = template_text.find("\r\n") != std::string::npos;
  std::string lines = text;
  if (crlf) {
    lines.clear();
    for (const char ch : text) lines += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  }
  const std::string marker = std::string(kMarker) + (crlf ? "\r\n" : "\n");
  const std::size_t at = template_text.find(marker);
  if (at == std::string::npos || (at != 0 && template_text[at - 1] != '\n')) return "";
  return template_text.substr(0, at) + lines + template_text.substr(at + marker.size());
}

int run(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: tibrask-option-texts KIND OUT [TEMPLATE]\n";
    return 2;
  }
  std::string text = text_of(argv[1]);
  if (text.empty()) {
    std::cerr << "tibrask-option-texts: no texts of kind '" << argv[1] << "'\n";
    return 2;
  }
  if (argc == 4) {
    std::ifstream in(argv[3], std::ios::binary);
    // Through rdbuf, not istreambuf_iterator, on which GCC 12 warns falsely of
    // a null dereference inside libstdc++.
    std::ostringstream contents;
    contents << in.rdbuf();
    const std::string template_text = contents.str();
    if (!in) {
      std::cerr << "tibrask-option-texts: cannot read " << argv[3] << "\n";
      return 1;
    }
    text = filled(template_text, text);
    if (text.empty()) {
      std::cerr << "tibrask-option-texts: " << argv[3] << " has no line " << kMarker << "\n";
      return 1;
    }
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "tibrask-option-texts: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tibrask

int main(int argc, char** argv) { return tibrask::run(argc, argv); }
