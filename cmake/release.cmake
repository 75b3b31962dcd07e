# The release facts, each written by hand in one place: the version in
# project(), its date and changes in NEWS.md, the copyright in LICENSE.
# From them come the header behind --version, the manual pages, the Debian
# changelog and copyright file, and the Windows resources and release texts.
set(TIBRASK_NEWS ${PROJECT_SOURCE_DIR}/NEWS.md)
set(TIBRASK_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TIBRASK_NEWS} ${TIBRASK_LICENSE})
set(TIBRASK_GENERATED ${PROJECT_BINARY_DIR}/generated)

# --- LICENSE: the copyright holder and the licence's text -------------------
file(READ ${TIBRASK_LICENSE} license)
if(NOT license MATCHES "\nCopyright \\(c\\) (([0-9, -]+) ([^\n]+))\n")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(TIBRASK_COPYRIGHT "${CMAKE_MATCH_1}")       # 2026 The Tibrask authors
set(TIBRASK_AUTHORS "${CMAKE_MATCH_3}")         # The Tibrask authors
string(FIND "${license}" "Permission is hereby granted" start)
if(start LESS 0)
  message(FATAL_ERROR "LICENSE does not hold the MIT licence's text")
endif()
string(SUBSTRING "${license}" ${start} -1 license_text)
unset(license)

# --- NEWS.md: the entry for this version ------------------------------------
# Entries are "## X.Y.Z (YYYY-MM-DD)" headings, each followed by "- " items
# whose further lines are indented by two spaces.
file(READ ${TIBRASK_NEWS} news)
string(REGEX MATCHALL "\n## [^\n]*" news_headings "${news}")
set(TIBRASK_RELEASE_DATE "")
foreach(heading IN LISTS news_headings)
  if(NOT heading MATCHES "^\n## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    string(STRIP "${heading}" heading)
    message(FATAL_ERROR "NEWS.md: \"${heading}\" is not of the form \"## X.Y.Z (YYYY-MM-DD)\"")
  endif()
  if(CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    set(TIBRASK_RELEASE_DATE "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
  endif()
endforeach()
if(NOT TIBRASK_RELEASE_DATE)
  message(FATAL_ERROR "NEWS.md has no entry \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" for the project's version")
endif()

# The header behind --version and --help. The documentation line names what
# the system's build ships beside the program, in the folder the install
# rules put it in.
if(WIN32)
  set(TIBRASK_DOCUMENTATION "Documentation: README.txt, beside tibrask.exe.")
else()
  include(GNUInstallDirs)
  set(TIBRASK_DOCUMENTATION
    "Documentation: 'man tibrask', and README.md (in ${CMAKE_INSTALL_DOCDIR}, compressed).")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.hpp.in ${TIBRASK_GENERATED}/version.hpp @ONLY)
# The line where the texts made from the option table go stays in the
# configured templates (tibrask.1.in, README.txt.in); the build fills it in
# (cmake/option_texts.cmake).
set(TIBRASK_OPTIONS "@TIBRASK_OPTIONS@")
add_library(tibrask_version INTERFACE)
target_include_directories(tibrask_version INTERFACE ${TIBRASK_GENERATED})

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_release.cmake)
  return()
endif()

# The manual pages, dated with the release; tibrask.1 gets its OPTIONS at
# build time. Its FILES name the documentation folder as --help does; a
# relative one is under the prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_DOCDIR}")
  set(TIBRASK_DOCDIR_WHERE "the full documentation, compressed.")
else()
  set(TIBRASK_DOCDIR_WHERE "the full documentation, compressed, under the prefix the program is installed in
.RI ( /usr
for the Debian package).")
endif()
configure_file(${PROJECT_SOURCE_DIR}/doc/tibrask.1.in ${TIBRASK_GENERATED}/tibrask.1.in @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/doc/tibrask-sample.1.in ${TIBRASK_GENERATED}/tibrask-sample.1
  @ONLY)

# --- The Debian changelog, made from NEWS.md --------------------------------
# Sets out to the day of the week of the date, as Debian writes it ("Thu").
function(tibrask_weekday year month day out)
  # Sakamoto's method: 0 is Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${weekday} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(changelog "")
foreach(heading IN LISTS news_headings)
  string(REGEX MATCH "([0-9.]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)" _ "${heading}")
  set(version ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_2})
  math(EXPR month "${CMAKE_MATCH_3}")  # without its leading zero
  math(EXPR day "${CMAKE_MATCH_4}")
  tibrask_weekday(${year} ${month} ${day} weekday)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  string(LENGTH "${day}" day_digits)
  if(day_digits EQUAL 1)
    set(day "0${day}")
  endif()

  # The entry's items: from after its heading to the next heading.
  string(FIND "${news}" "${heading}" start)
  string(LENGTH "${heading}" length)
  math(EXPR start "${start} + ${length}")
  string(SUBSTRING "${news}" ${start} -1 body)
  string(FIND "${body}" "\n## " end)
  string(SUBSTRING "${body}" 0 ${end} body)
  string(STRIP "${body}" body)
  # "- item" becomes "  * item", its further lines four spaces in.
  string(REGEX REPLACE "\n  " "\n    " body "\n${body}")
  string(REGEX REPLACE "\n- " "\n  * " body "${body}")
  string(SUBSTRING "${body}" 1 -1 body)
  string(APPEND changelog
    "tibrask (${version}) unstable; urgency=medium\n\n"
    "${body}\n\n"
    " -- ${TIBRASK_MAINTAINER}  ${weekday}, ${day} ${month_name} ${year} 12:00:00 +0000\n\n")
endforeach()
string(STRIP "${changelog}" changelog)
# Written through a copy, so that its time changes only with its text.
file(WRITE ${TIBRASK_GENERATED}/changelog.new "${changelog}\n")
configure_file(${TIBRASK_GENERATED}/changelog.new ${TIBRASK_GENERATED}/changelog COPYONLY)
unset(news)
unset(changelog)

# The machine-readable copyright file, with the licence's text from LICENSE.
string(STRIP "${license_text}" license_text)
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " TIBRASK_LICENSE_TEXT " ${license_text}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
  ${TIBRASK_GENERATED}/copyright @ONLY)
