# Read by cpack once for each package it makes. A build makes only its own
# system's packages: a Windows build never makes a .deb of the exe, however
# cpack is asked. The source package is the same from any build.
list(FIND CPACK_TIBRASK_GENERATORS "${CPACK_GENERATOR}" tibrask_generator)
if(NOT CPACK_INSTALLED_DIRECTORIES AND tibrask_generator EQUAL -1)
  message(FATAL_ERROR
    "this build makes ${CPACK_TIBRASK_GENERATORS} packages only, not ${CPACK_GENERATOR}")
endif()

# The source package holds the files the checkout tracks, as they are in the
# work tree: whatever git does not track (a build folder of any name, scratch
# files) is left out by its path from the source folder, so the names of the
# folders above the checkout never matter. Outside a git checkout (an
# unpacked source package) this build's folder, build folders of the usual
# names and editors' files are left out, again from the source folder down.
if(CPACK_INSTALLED_DIRECTORIES)
  list(GET CPACK_INSTALLED_DIRECTORIES 0 tibrask_source)
  # A path as a regular expression that matches it alone.
  function(tibrask_regex path out)
    string(REGEX REPLACE "([][.^$*+?(){}|\\\\])" "\\\\\\1" escaped "${path}")
    set(${out} "${escaped}" PARENT_SCOPE)
  endfunction()
  tibrask_regex("${tibrask_source}" tibrask_top)
  set(CPACK_IGNORE_FILES "^${tibrask_top}/\\.git(/|$)")
  set(tibrask_status 1)
  # (A source folder that git sees but does not track, such as an unpacked
  # package inside another checkout, is not a checkout of this project.)
  if(CPACK_TIBRASK_GIT)
    execute_process(
      COMMAND "${CPACK_TIBRASK_GIT}" ls-files --error-unmatch CMakeLists.txt
      WORKING_DIRECTORY "${tibrask_source}"
      RESULT_VARIABLE tibrask_status OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(tibrask_status EQUAL 0)
    execute_process(
      COMMAND "${CPACK_TIBRASK_GIT}" -c core.quotePath=false
        ls-files --others --directory --no-empty-directory
      WORKING_DIRECTORY "${tibrask_source}"
      RESULT_VARIABLE tibrask_status OUTPUT_VARIABLE tibrask_untracked ERROR_QUIET)
  endif()
  if(tibrask_status EQUAL 0)
    string(REGEX REPLACE "\n$" "" tibrask_untracked "${tibrask_untracked}")
    string(REPLACE "\n" ";" tibrask_untracked "${tibrask_untracked}")
    foreach(path IN LISTS tibrask_untracked)
      tibrask_regex("${path}" path)
      # A folder ends in "/" and holds everything under it.
      if(NOT path MATCHES "/$")
        string(APPEND path "$")
      endif()
      list(APPEND CPACK_IGNORE_FILES "^${tibrask_top}/${path}")
    endforeach()
  else()
    message(STATUS "Not a git checkout: the source package leaves out build folders by name")
    tibrask_regex("${CPACK_TIBRASK_BINARY_DIR}" tibrask_build)
    list(APPEND CPACK_IGNORE_FILES "^${tibrask_build}/"
      "^${tibrask_top}/(build[^/]*|obj-[^/]*|out|scratch|\\.cache)/" "~$" "\\.swp$")
  endif()
endif()
