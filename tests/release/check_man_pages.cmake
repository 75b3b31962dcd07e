# The manual pages are clean for mandoc's lint (every message, style ones
# too), and groff draws every character of theirs on a plain ASCII terminal
# (as man shows them in a C locale) without a missing glyph. Each check is
# skipped, saying so, where its tool is not installed.
# Run with -DPAGES=<page;page...>.
find_program(MANDOC mandoc)
find_program(GROFF groff)
if(NOT MANDOC AND NOT GROFF)
  message("mandoc and groff are not installed: the manual pages are not checked")
  return()
endif()

# Runs a check's command (ARGN) and fails as title unless it ends with
# status 0 and says nothing on standard error, nor on standard output where
# that is its report (a lint's; groff's is the drawn page).
function(expect_clean title report_on_output)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT report_on_output)
    set(output "")
  endif()
  if(NOT status EQUAL 0 OR NOT output STREQUAL "" OR NOT errors STREQUAL "")
    message(SEND_ERROR "${title}:\n${output}${errors}")
  endif()
endfunction()

foreach(page IN LISTS PAGES)
  if(MANDOC)
    expect_clean("mandoc -T lint ${page}" TRUE "${MANDOC}" -T lint "${page}")
  else()
    message("mandoc is not installed (Debian: mandoc): ${page} is not linted")
  endif()
  if(GROFF)
    expect_clean("groff -Tascii ${page}" FALSE "${GROFF}" -man -Tascii -ww "${page}")
  else()
    message("groff is not installed (Debian: groff-base): ${page} is not drawn in ASCII")
  endif()
endforeach()
