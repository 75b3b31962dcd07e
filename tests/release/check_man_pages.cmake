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
foreach(page IN LISTS PAGES)
  if(MANDOC)
    execute_process(COMMAND "${MANDOC}" -T lint "${page}"
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0 OR NOT output STREQUAL "")
      message(SEND_ERROR "mandoc -T lint ${page}:\n${output}")
    endif()
  else()
    message("mandoc is not installed (Debian: mandoc): ${page} is not linted")
  endif()
  if(GROFF)
    execute_process(COMMAND "${GROFF}" -man -Tascii -ww "${page}"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE output)
    if(NOT status EQUAL 0 OR NOT output STREQUAL "")
      message(SEND_ERROR "groff -Tascii ${page}:\n${output}")
    endif()
  else()
    message("groff is not installed (Debian: groff-base): ${page} is not drawn in ASCII")
  endif()
endforeach()
