# The uninstall target removes what the last install wrote under the DESTDIR
# it was given, and nothing else. A "live" prefix is installed first, then
# the same prefix staged under DESTDIR=stage (relative, as packagers give
# it): an uninstall without DESTDIR then refuses and removes nothing, one
# with DESTDIR=stage empties the stage of files and leaves every live file
# byte for byte as it was; last, the live install is uninstalled.
# Run with -DBUILD=<build folder> -DWORK=<scratch folder>. The build's own
# list of installed files is put back as it was when the test ends.
set(list "${BUILD}/tibrask-installed.txt")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(saved "${WORK}/saved-list")
if(EXISTS "${list}")
  file(RENAME "${list}" "${saved}")
endif()
set(prefix "${WORK}/live")
set(failures 0)

# Runs the command in WORK with DESTDIR set to destdir (or unset when "")
# and sets status and output.
function(run destdir)
  if(destdir STREQUAL "")
    set(env --unset=DESTDIR)
  else()
    set(env DESTDIR=${destdir})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${ARGN}
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(status "${code}" PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(fail)
  string(JOIN "" text ${ARGN})
  message(SEND_ERROR "${text}")
endfunction()

# Sets out to "path sha256" for every file (or link) under folder, sorted.
function(files_under folder out)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${folder}/*")
  list(SORT found)
  set(entries "")
  foreach(path IN LISTS found)
    if(IS_SYMLINK "${path}")
      list(APPEND entries "${path} link")
    else()
      file(SHA256 "${path}" sum)
      list(APPEND entries "${path} ${sum}")
    endif()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

run("" ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
if(NOT status EQUAL 0)
  fail("the live install failed:\n${output}")
endif()
files_under("${prefix}" live)
list(LENGTH live live_count)
if(live_count LESS 7)
  fail("the live install wrote ${live_count} files:\n${live}")
endif()

run(stage ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
files_under("${WORK}/stage" staged)
list(LENGTH staged staged_count)
if(NOT status EQUAL 0 OR NOT staged_count EQUAL live_count)
  fail("the staged install failed or wrote ${staged_count} files, not ${live_count}:\n${output}")
endif()

# Without the install's DESTDIR nothing is removed, anywhere.
run("" ${CMAKE_COMMAND} --build "${BUILD}" --target uninstall)
files_under("${prefix}" live_after)
files_under("${WORK}/stage" staged_after)
string(REGEX REPLACE "[ \n]+" " " said "${output}")
if(status EQUAL 0 OR NOT said MATCHES "made with DESTDIR=stage, so the uninstall needs the same DESTDIR")
  fail("an uninstall without DESTDIR did not refuse:\n${output}")
endif()
if(NOT live_after STREQUAL live OR NOT staged_after STREQUAL staged)
  fail("an uninstall without DESTDIR changed files:\n${output}")
endif()

# With it, the stage is emptied of files and the live prefix is untouched.
run(stage ${CMAKE_COMMAND} --build "${BUILD}" --target uninstall)
files_under("${prefix}" live_after)
files_under("${WORK}/stage" staged_after)
if(NOT status EQUAL 0)
  fail("the staged uninstall failed:\n${output}")
endif()
if(NOT live_after STREQUAL live)
  fail("the staged uninstall changed the live prefix:\n${output}")
endif()
if(NOT staged_after STREQUAL "")
  fail("the staged uninstall left files:\n${staged_after}")
endif()

# The live install, uninstalled without DESTDIR, goes too.
run("" ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
run("" ${CMAKE_COMMAND} --build "${BUILD}" --target uninstall)
files_under("${prefix}" live_after)
if(NOT status EQUAL 0 OR NOT live_after STREQUAL "")
  fail("the live uninstall failed or left files:\n${output}\n${live_after}")
endif()

file(REMOVE "${list}")
if(EXISTS "${saved}")
  file(RENAME "${saved}" "${list}")
endif()
