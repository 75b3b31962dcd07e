# shellcheck finds nothing in the scripts (tools/*.sh, with the settings of
# tools/.shellcheckrc). Skipped, saying so, where shellcheck is not installed.
# Run with -DSOURCE=<checkout>.
find_program(SHELLCHECK shellcheck)
if(NOT SHELLCHECK)
  message("shellcheck is not installed (Debian: shellcheck): the scripts are not checked")
  return()
endif()
file(GLOB scripts "${SOURCE}/tools/*.sh")
if(NOT scripts)
  message(FATAL_ERROR "no scripts in ${SOURCE}/tools")
endif()
execute_process(COMMAND "${SHELLCHECK}" ${scripts} WORKING_DIRECTORY "${SOURCE}/tools"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "shellcheck finds:\n${output}")
endif()
