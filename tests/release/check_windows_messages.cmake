# Checks that the Windows README.txt explains every message a Windows user
# can meet. The messages are taken from the program's own sources: the
# tables and constants that hold them, and the literals that start them.
# Each rule below must find at least one message, so that a source that
# moves its messages elsewhere fails here instead of checking nothing.
# Usage: cmake -DSOURCE=checkout -P check_windows_messages.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DSOURCE=checkout -P check_windows_messages.cmake")
endif()

# The README's text with each run of blanks and line ends made one space,
# so that a message wrapped across lines is still found.
file(READ ${SOURCE}/packaging/windows/README.txt.in readme)
string(REGEX REPLACE "[ \t\r\n]+" " " readme "${readme}")

set(problems "")
set(checked 0)

# Every message in file that regex finds (its first group), cut of the
# separators around it (": ", "; ", " ("), must appear in the README.
function(check_messages file regex)
  file(READ ${SOURCE}/${file} text)
  # A ";" would split the list of matches: it is matched as a stand-in.
  string(ASCII 31 semicolon)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE ";" "${semicolon}" regex "${regex}")
  string(REGEX MATCHALL "${regex}" found "${text}")
  if(NOT found)
    string(APPEND problems "${file}: no message matches ${regex}\n")
  endif()
  foreach(match IN LISTS found)
    string(REGEX MATCH "${regex}" ignored "${match}")
    string(REPLACE "${semicolon}" ";" wanted "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^[ :;,]+" "" wanted "${wanted}")
    string(REGEX REPLACE "[ :;,(]+$" "" wanted "${wanted}")
    math(EXPR checked "${checked} + 1")
    string(FIND "${readme}" "${wanted}" at)
    if(at EQUAL -1)
      string(APPEND problems "README.txt.in does not explain \"${wanted}\" (${file})\n")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
  set(checked ${checked} PARENT_SCOPE)
endfunction()

# The file layer: the table of Windows errors, the access error for all
# others, and the failures of a misused file number.
check_messages(platform/windows/byte_file.cpp "{[A-Za-z_]+, \"([^\"]+)\"}")
check_messages(platform/windows/byte_file.cpp "k[A-Za-z]+Error = \"([^\"]+)\"")
check_messages(platform/windows/byte_file.cpp "fail\\(\"([^\"]+)\"")
check_messages(platform/byte_file.cpp "FatalError{\"([^\"]+)\"")
check_messages(platform/byte_file.hpp "k[A-Za-z]+Message = \"([^\"]+)\"")
# The save's own failures.
check_messages(table/load_save.hpp "std::string_view k[A-Za-z]+ = \"([^\"]+)\"")
# A path's status, checked before anything is opened.
check_messages(platform/windows/host.cpp "{[A-Z_]+, \"([^\"]+)\"}")
check_messages(app/resource_path.cpp "kNoSuchFile = \"([^\"]+)\"")
# The console, its question before its window closes, and the report.
check_messages(platform/windows/console.cpp "return \"([^\"]+)\";")
check_messages(platform/windows/console.cpp "std::string\\(\"([^\"]+)\"\\)")
check_messages(platform/windows/host.cpp "kQuestion = L\"([^\"]+)\"")
check_messages(platform/text_console.cpp "FatalError{\"([^\"]+)\"")
check_messages(platform/text_console.cpp "write_bytes\\(\"([A-Z][^\"]+)\"\\)")
check_messages(platform/text_console.cpp "kModule = \"([^\"]+)\"")
# The menu's screens and its offer after a failed save.
check_messages(app/main_flow.cpp "{[0-9]+, \"([^\"]+)\"}")
check_messages(app/main_flow.hpp "kRetryOffer = \"([^\"]+)\"")
# --list and --apply: what follows a file's name, and the renames kept.
check_messages(app/list_apply.cpp "\"[:;] ([^\"]+)\"")
check_messages(app/list_apply.cpp "\"( bad lines)\"")
check_messages(app/list_apply.cpp "\"(standard output: |the names were saved to )\"")
check_messages(app/list_apply.cpp "\"(, but the report of the changes could not be written: )\"")
check_messages(app/resource_path.cpp "\"[:;] ([^\"]+)\"")
check_messages(app/main.cpp "\"# tibrask: ([^\"]+)\"")
check_messages(app/main.cpp "\" (\\(tibrask --apply takes this list\\))")

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "README.txt.in explains all ${checked} messages found")
