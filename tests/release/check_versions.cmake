# Checks that the texts people read agree with the project's version, which
# is written by hand only in CMakeLists.txt and NEWS.md:
# - README.md names it in its examples, and names no other version;
# - the templates the build fills in (manual pages, the Windows README) name
#   no version of their own;
# - NEWS.md's newest entry is this version's.
# Usage: cmake -DVERSION=X.Y.Z -DSOURCE=checkout -P check_versions.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT VERSION OR NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DVERSION=X.Y.Z -DSOURCE=checkout -P check_versions.cmake")
endif()

set(problems "")

# Appends to out the X.Y.Z versions written in file (not parts of longer
# dotted numbers).
function(versions_in file out)
  file(READ ${file} text)
  string(REGEX MATCHALL "(^|[^0-9.])[0-9]+\\.[0-9]+\\.[0-9]+([^0-9.]|\\.[^0-9]|\\.$|$)" found "${text}")
  set(versions "")
  foreach(match IN LISTS found)
    string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${match}")
    list(APPEND versions ${version})
  endforeach()
  set(${out} ${versions} PARENT_SCOPE)
endfunction()

versions_in(${SOURCE}/README.md readme)
if(NOT VERSION IN_LIST readme)
  string(APPEND problems "README.md does not name version ${VERSION}\n")
endif()
list(REMOVE_ITEM readme ${VERSION})
list(REMOVE_DUPLICATES readme)
if(readme)
  string(APPEND problems "README.md names other versions than ${VERSION}: ${readme}\n")
endif()

file(GLOB templates ${SOURCE}/doc/*.in ${SOURCE}/packaging/*/*.in)
foreach(template IN LISTS templates)
  versions_in(${template} written)
  if(written)
    file(RELATIVE_PATH name ${SOURCE} ${template})
    string(APPEND problems
      "${name} writes a version (${written}); it takes the version from the build\n")
  endif()
endforeach()

file(STRINGS ${SOURCE}/NEWS.md headings REGEX "^## ")
list(GET headings 0 newest)
if(NOT newest MATCHES "^## ${VERSION} ")
  string(APPEND problems "NEWS.md's newest entry, \"${newest}\", is not for version ${VERSION}\n")
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
