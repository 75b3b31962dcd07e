# What `cmake --install` puts where, and the packages `cpack` makes of it:
# on Linux a Debian package and a .tar.gz, on Windows the release .zip.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME tibrask)
set(CPACK_PACKAGE_VENDOR "${TIBRASK_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${TIBRASK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename the built-in level names inside a game resource file")
set(CPACK_RESOURCE_FILE_LICENSE ${TIBRASK_LICENSE})
set(CPACK_STRIP_FILES ON)
# Refuses, when cpack runs, a package this build does not make.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generators.cmake)

# The source package: the checkout without build folders, scratch files or git.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME tibrask-${PROJECT_VERSION})
# (Regular expressions, escaped twice: CPack reads them back as CMake code.)
set(CPACK_SOURCE_IGNORE_FILES
  "/\\\\.git$" "/\\\\.git/" "/build[^/]*/" "/scratch/" "/\\\\.cache/" "~$" "\\\\.swp$")

if(WIN32)
  tibrask_windows_resources(tibrask "Tibrask: renames the level names in elma.res")
  tibrask_windows_resources(tibrask-sample "Tibrask: writes a synthetic elma.res")
  # The release .zip: the exe, and the README and licence for Windows users
  # with CRLF line ends, all at the top of the archive.
  install(TARGETS tibrask RUNTIME DESTINATION .)
  install(FILES ${TIBRASK_WINDOWS_TEXTS} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tibrask-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_TIBRASK_GENERATORS ZIP)
  include(CPack)
  return()
endif()

# The programs, the manual pages and the changelog compressed as Debian
# ships them, the README and the copyright file.
install(TARGETS tibrask tibrask-sample RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped program also loses the compilers' .comment notes, as Debian's
# own packages do.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program tibrask tibrask-sample)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
      endforeach()
    endif()")
endif()

find_program(TIBRASK_GZIP gzip)
set(docs tibrask.1 tibrask-sample.1 changelog)
foreach(doc ${docs})
  if(TIBRASK_GZIP)
    add_custom_command(OUTPUT ${TIBRASK_GENERATED}/${doc}.gz
      COMMAND ${TIBRASK_GZIP} -9 -n -c ${TIBRASK_GENERATED}/${doc} > ${TIBRASK_GENERATED}/${doc}.gz
      DEPENDS ${TIBRASK_GENERATED}/${doc}
      VERBATIM)
    set(${doc}_installed ${TIBRASK_GENERATED}/${doc}.gz)
  else()
    set(${doc}_installed ${TIBRASK_GENERATED}/${doc})
  endif()
  list(APPEND compressed ${${doc}_installed})
endforeach()
if(TIBRASK_GZIP)
  add_custom_target(tibrask_docs ALL DEPENDS ${compressed})
endif()
install(FILES ${tibrask.1_installed} ${tibrask-sample.1_installed}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${changelog_installed} ${TIBRASK_GENERATED}/copyright README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_DESCRIPTION
  "Tibrask finds the table of the 55 built-in level names inside the game's\n"
  "resource file, elma.res, and writes new names back in place, byte for byte.\n"
  "Names are edited in a full-screen text-mode menu, or kept in a plain text\n"
  "file that can be listed, edited and applied from the command line.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_TIBRASK_GENERATORS DEB TGZ)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TIBRASK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
