# Checks README.md's Layout section against the files the checkout tracks in
# the program folders (app/, menu/, table/, platform/ with unix/ and
# windows/): each tracked source file is named in the list (a folder's line
# or the lines under it), and each file the section names is tracked.
#
# The forms, as the section writes them: `name.cpp` or `name.*` (every
# file name.something) in the folder of its line; `unix/name.*` in the
# folder of that name below or beside it. On the line of `platform/unix/`
# and `platform/windows/` a name without a folder is in both. A file named
# in the prose after the list is written from the top (`app/main.cpp`) and
# only has to exist. CMakeLists.txt files are not listed.
#
# Skipped, saying so, where git or the checkout is absent (an unpacked
# source package). Run with -DSOURCE=<checkout> [-DGIT=<git>].
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<checkout> [-DGIT=<git>] -P check_layout.cmake")
endif()
if(NOT GIT)
  message("git is not installed: the Layout section is not checked")
  return()
endif()
execute_process(COMMAND "${GIT}" rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE top ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(status EQUAL 0)
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${SOURCE}" source)
endif()
if(NOT status EQUAL 0 OR NOT top STREQUAL source)
  message("${SOURCE} is not a git checkout: the Layout section is not checked")
  return()
endif()

set(program_folders app/ menu/ table/ platform/ platform/unix/ platform/windows/)

execute_process(COMMAND "${GIT}" -c core.quotePath=false ls-files -- app menu table platform
  WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git ls-files failed:\n${output}")
endif()
string(REPLACE "\n" ";" tracked "${output}")
list(FILTER tracked EXCLUDE REGEX "^$|(^|/)CMakeLists\\.txt$")
if(NOT tracked)
  message(FATAL_ERROR "git ls-files names no file in app/, menu/, table/ or platform/")
endif()

# The section, from its heading to the next one, in lines. Semicolons and
# brackets would split or join CMake's list items, so they become words.
file(READ "${SOURCE}/README.md" readme)
string(REPLACE ";" "<semicolon>" readme "${readme}")
string(REPLACE "[" "<open>" readme "${readme}")
string(REPLACE "]" "<close>" readme "${readme}")
string(FIND "${readme}" "\n## Layout\n" start)
if(start LESS 0)
  message(FATAL_ERROR "README.md has no \"## Layout\" section")
endif()
string(SUBSTRING "${readme}" ${start} -1 section)
string(SUBSTRING "${section}" 11 -1 section)
string(FIND "${section}" "\n## " end)
if(end GREATER_EQUAL 0)
  string(SUBSTRING "${section}" 0 ${end} section)
endif()
string(REPLACE "\n" ";" lines "${section}")

# Sets out to the regular expression for the tracked files that path
# stands for: path itself, or for dir/name.* every dir/name.something.
# Mentions hold only letters, digits, '_', '/' and '.', so '.' is the one
# character to escape.
function(pattern_of path out)
  if(path MATCHES "^(.*)\\.\\*$")
    string(REPLACE "." "\\." base "${CMAKE_MATCH_1}")
    set(${out} "^${base}\\.[^/]+$" PARENT_SCOPE)
  else()
    string(REPLACE "." "\\." base "${path}")
    set(${out} "^${base}$" PARENT_SCOPE)
  endif()
endfunction()

set(errors "")
set(named "")
set(block "")
foreach(line IN LISTS lines)
  set(in_list TRUE)
  if(line MATCHES "^- ([^:]*):(.*)$")
    # A folder's line: its folders are the ones named before the colon.
    set(head "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    string(REGEX MATCHALL "`[^`]+/`" heads "${head}")
    list(TRANSFORM heads REPLACE "`" "")
    set(block "")
    foreach(folder IN LISTS heads)
      if(folder IN_LIST program_folders)
        list(APPEND block "${folder}")
      endif()
    endforeach()
    set(line "${rest}")
  elseif(line MATCHES "^ ")
    # A line under the last folder's line, or the rest of it wrapped: the
    # same folders.
  else()
    set(block "")
    set(in_list FALSE)
  endif()
  if(in_list AND NOT block)
    continue()
  endif()
  string(REPLACE ";" ", " where "${block}")

  string(REGEX MATCHALL "`[^`]+`" mentions "${line}")
  list(TRANSFORM mentions REPLACE "`" "")
  list(FILTER mentions INCLUDE REGEX "^([A-Za-z0-9_]+/)*[A-Za-z0-9_]+\\.(\\*|cpp|hpp|h)$")
  foreach(mention IN LISTS mentions)
    string(REGEX MATCH "^(.*/)?([^/]+)$" split "${mention}")
    set(prefix "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    # The files the mention stands for, each to be tracked.
    set(targets "")
    if(prefix IN_LIST program_folders)
      set(targets "${mention}")
    elseif(NOT in_list)
      continue()
    elseif(NOT prefix)
      foreach(folder IN LISTS block)
        list(APPEND targets "${folder}${name}")
      endforeach()
    else()
      # unix/name.* on the line of platform/unix/ is in that folder; on
      # the line of platform/ it is in platform/unix/.
      foreach(folder IN LISTS block)
        if(folder MATCHES "(^|/)${prefix}$")
          list(APPEND targets "${folder}${name}")
        endif()
      endforeach()
      if(NOT targets)
        foreach(folder IN LISTS block)
          list(APPEND targets "${folder}${mention}")
        endforeach()
      endif()
    endif()
    foreach(target IN LISTS targets)
      pattern_of("${target}" regex)
      set(found "${tracked}")
      list(FILTER found INCLUDE REGEX "${regex}")
      if(NOT found)
        if(in_list)
          string(APPEND errors "\n  `${mention}` on the line of ${where}: no tracked file is ${target}")
        else()
          string(APPEND errors "\n  `${mention}` in the prose: no tracked file is ${target}")
        endif()
      elseif(in_list)
        list(APPEND named ${found})
      endif()
    endforeach()
  endforeach()
endforeach()

set(unnamed ${tracked})
if(named)
  list(REMOVE_ITEM unnamed ${named})
endif()
foreach(path IN LISTS unnamed)
  get_filename_component(folder "${path}" DIRECTORY)
  string(APPEND errors "\n  ${path} is tracked but not named: add it to the line of ${folder}/")
endforeach()
if(errors)
  string(REPLACE "<semicolon>" ";" errors "${errors}")
  string(REPLACE "<open>" "[" errors "${errors}")
  string(REPLACE "<close>" "]" errors "${errors}")
  message(FATAL_ERROR "README.md's Layout section and git ls-files differ:${errors}")
endif()
list(LENGTH tracked count)
message("README.md's Layout section names the ${count} tracked files of the program folders")
