# Checks that README.md's option list is the one the build makes from the
# option table, the same as --help shows.
# Usage: cmake -DREADME=README.md -DLIST=generated/option-list.txt -P check_option_list.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT README OR NOT LIST)
  message(FATAL_ERROR "usage: cmake -DREADME=README.md -DLIST=option-list.txt -P check_option_list.cmake")
endif()
file(READ ${README} readme)
file(READ ${LIST} list)
string(FIND "${readme}" "\n\n${list}\n" at)
if(at LESS 0)
  message(FATAL_ERROR "README.md does not hold the option list as --help gives it; "
    "put this in place of its list under \"The command line\":\n${list}")
endif()
