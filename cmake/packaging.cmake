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

# The source package: the files the checkout tracks (cmake/cpack_generators.cmake
# works out what to leave out when cpack runs, with git).
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME tibrask-${PROJECT_VERSION})
find_package(Git QUIET)
set(CPACK_TIBRASK_GIT "${GIT_EXECUTABLE}")
set(CPACK_TIBRASK_BINARY_DIR "${PROJECT_BINARY_DIR}")
# Set again by cpack_generators.cmake; CPack's default here would leave out
# any path with "CVS" or ".svn" in it, and the folder above the checkout too.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/")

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
set(docs tibrask.1 tibrask-sample.1 changelog README.md)
set(tibrask.1_source ${TIBRASK_GENERATED}/tibrask.1)
set(tibrask-sample.1_source ${TIBRASK_GENERATED}/tibrask-sample.1)
set(changelog_source ${TIBRASK_GENERATED}/changelog)
set(README.md_source ${PROJECT_SOURCE_DIR}/README.md)
foreach(doc ${docs})
  if(TIBRASK_GZIP)
    add_custom_command(OUTPUT ${TIBRASK_GENERATED}/${doc}.gz
      COMMAND ${TIBRASK_GZIP} -9 -n -c ${${doc}_source} > ${TIBRASK_GENERATED}/${doc}.gz
      DEPENDS ${${doc}_source}
      VERBATIM)
    set(${doc}_installed ${TIBRASK_GENERATED}/${doc}.gz)
  else()
    set(${doc}_installed ${${doc}_source})
  endif()
  list(APPEND compressed ${${doc}_installed})
endforeach()
if(TIBRASK_GZIP)
  add_custom_target(tibrask_docs ALL DEPENDS ${compressed})
endif()
install(FILES ${tibrask.1_installed} ${tibrask-sample.1_installed}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${changelog_installed} ${TIBRASK_GENERATED}/copyright ${README.md_installed}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The shell completions made from the option table, where Debian's
# bash-completion, zsh and fish look for those of packages.
install(FILES ${TIBRASK_COMPLETIONS}/tibrask
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${TIBRASK_COMPLETIONS}/_tibrask DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${TIBRASK_COMPLETIONS}/tibrask.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# What `cmake --install` installed, kept where cpack's own installs into its
# staging folders do not write (they rewrite install_manifest.txt), and the
# `uninstall` target that removes exactly those files. The installed paths
# are listed without DESTDIR, as install_manifest.txt lists them, after the
# DESTDIR as given and made absolute (a relative one is taken from the
# folder the install ran in), so that uninstall removes them under it alone.
# It comes after every install rule, as it lists what they installed.
set(TIBRASK_INSTALLED ${PROJECT_BINARY_DIR}/tibrask-installed.txt)
install(CODE "
  set(tibrask_destdir \"\$ENV{DESTDIR}\")
  set(tibrask_root \"\${tibrask_destdir}\${CMAKE_INSTALL_PREFIX}\")
  string(FIND \"\${tibrask_root}\" \"${PROJECT_BINARY_DIR}/_CPack_Packages/\" tibrask_staged)
  if(NOT tibrask_staged EQUAL 0)
    set(tibrask_destdir_root \"\")
    if(NOT tibrask_destdir STREQUAL \"\")
      execute_process(COMMAND pwd OUTPUT_VARIABLE tibrask_here OUTPUT_STRIP_TRAILING_WHITESPACE)
      get_filename_component(tibrask_destdir_root \"\${tibrask_destdir}\" ABSOLUTE
        BASE_DIR \"\${tibrask_here}\")
    endif()
    string(REPLACE \";\" \"\\n\" tibrask_files \"\${CMAKE_INSTALL_MANIFEST_FILES}\")
    file(WRITE \"${TIBRASK_INSTALLED}\"
      \"DESTDIR=\${tibrask_destdir}\\nROOT=\${tibrask_destdir_root}\\n\${tibrask_files}\\n\")
  endif()")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DTIBRASK_INSTALLED=${TIBRASK_INSTALLED}
    -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the files the last install from this build wrote"
  VERBATIM)

set(CPACK_PACKAGE_DESCRIPTION
  "Tibrask finds the table of the 55 built-in level names inside the game's\n"
  "resource file, elma.res, and writes new names back in place, byte for byte.\n"
  "Names are edited in a full-screen text-mode menu, or kept in a plain text\n"
  "file that can be listed, edited and applied from the command line.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR "DEB;TGZ")
# The .tar.gz is named with its system and architecture, as the Windows .zip
# is; the .deb by Debian's rule (DEB-DEFAULT), with Debian's name for it.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" tibrask_platform_name)
set(CPACK_PACKAGE_FILE_NAME tibrask-${PROJECT_VERSION}-${tibrask_platform_name})
set(CPACK_TIBRASK_GENERATORS DEB TGZ)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TIBRASK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
