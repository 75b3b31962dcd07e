# shellcheck finds nothing in the scripts (tools/*.sh, with the settings of
# tools/.shellcheckrc). Skipped, saying so, where shellcheck is not installed.
# Run with -DSOURCE=<checkout> -DWORK=<scratch folder>.
find_program(SHELLCHECK shellcheck)
if(NOT SHELLCHECK)
  message("shellcheck is not installed (Debian: shellcheck): the scripts are not checked")
  return()
endif()
file(GLOB scripts "${SOURCE}/tools/*.sh")
if(NOT scripts)
  message(FATAL_ERROR "no scripts in ${SOURCE}/tools")
endif()

# One shellcheck per script, all at once (execute_process runs its commands
# side by side), each writing to a file of its own: side by side, their
# outputs would otherwise be piped into each other.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(commands "")
set(outputs "")
foreach(script IN LISTS scripts)
  get_filename_component(name "${script}" NAME)
  list(APPEND outputs "${WORK}/${name}.txt")
  list(APPEND commands COMMAND sh -c "exec \"$0\" \"$1\" >\"$2\" 2>&1" "${SHELLCHECK}" "${script}"
    "${WORK}/${name}.txt")
endforeach()
execute_process(${commands} WORKING_DIRECTORY "${SOURCE}/tools" RESULTS_VARIABLE statuses)
set(findings "")
foreach(script status output IN ZIP_LISTS scripts statuses outputs)
  if(NOT status EQUAL 0)
    file(READ "${output}" text)
    string(APPEND findings "${script} (exit ${status}):\n${text}\n")
  endif()
endforeach()
if(findings)
  message(FATAL_ERROR "shellcheck finds:\n${findings}")
endif()
