# The source package holds every file the checkout tracks and nothing else,
# wherever the checkout is: here a copy of the tracked files, made a git
# checkout of its own, under a folder named build-x, with a build folder of
# Debian's name (obj-x86_64-linux-gnu) and an untracked file inside it. The
# package is made from that build folder.
# Run with -DSOURCE=<checkout> -DWORK=<scratch folder> -DGIT=<git> -DCPACK=<cpack>
# -DPROBES=<initial cache: what the system's probes found>.
file(REMOVE_RECURSE "${WORK}")
set(checkout "${WORK}/build-x/tibrask")
set(build "${checkout}/obj-x86_64-linux-gnu")

# Runs the command in folder and stops the test when it fails; sets output.
function(run folder)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${folder}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed:\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# Sets out to the lines of text, sorted, without the empty ones.
function(lines text out)
  string(REPLACE "\n" ";" list "${text}")
  list(FILTER list EXCLUDE REGEX "^$")
  list(SORT list)
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

run("${SOURCE}" "${GIT}" -c core.quotePath=false ls-files)
lines("${output}" tracked)
foreach(path IN LISTS tracked)
  get_filename_component(folder "${path}" DIRECTORY)
  file(COPY "${SOURCE}/${path}" DESTINATION "${checkout}/${folder}")
endforeach()
run("${checkout}" "${GIT}" init -q)
run("${checkout}" "${GIT}" add -A)
run("${checkout}" "${GIT}" -c user.name=test -c user.email=test@invalid commit -q -m copy)
file(WRITE "${checkout}/notes.txt" "untracked\n")

run("${WORK}" ${CMAKE_COMMAND} -C "${PROBES}" -S "${checkout}" -B "${build}" -DBUILD_TESTING=OFF)
run("${build}" "${CPACK}" --config CPackSourceConfig.cmake)
file(GLOB packages "${build}/tibrask-*.tar.gz")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} source packages:\n${output}")
endif()
run("${build}" ${CMAKE_COMMAND} -E tar tf "${packages}")
lines("${output}" entries)
list(FILTER entries EXCLUDE REGEX "/$")
list(TRANSFORM entries REPLACE "^tibrask-[^/]*/" "")

set(missing ${tracked})
list(REMOVE_ITEM missing ${entries})
set(extra ${entries})
list(REMOVE_ITEM extra ${tracked})
list(LENGTH tracked tracked_count)
list(LENGTH entries entry_count)
if(missing OR extra)
  string(REPLACE ";" "\n  " missing "${missing}")
  string(REPLACE ";" "\n  " extra "${extra}")
  message(FATAL_ERROR "${entry_count} files packed, ${tracked_count} tracked.\n"
    "Tracked, not packed:\n  ${missing}\nPacked, not tracked:\n  ${extra}")
endif()
