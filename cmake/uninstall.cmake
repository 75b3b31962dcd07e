# Removes the files the last `cmake --install` from this build wrote, as
# TIBRASK_INSTALLED lists them, then the list itself and the program's own
# documentation folder when it is left empty. Run by the `uninstall` target.
#
# The list names the DESTDIR the install was given, as given and made
# absolute, then the installed paths without it. The uninstall must be given
# the same DESTDIR (as a relative one is resolved in the build folder, the
# same string will do), and removes the paths under it alone: an uninstall
# of a staged install never reaches the live system's files, and one given
# another DESTDIR removes nothing.
if(NOT EXISTS "${TIBRASK_INSTALLED}")
  message(STATUS "Nothing to uninstall: ${TIBRASK_INSTALLED} does not exist")
  return()
endif()
file(STRINGS "${TIBRASK_INSTALLED}" files)
list(POP_FRONT files given_line root_line)
if(NOT given_line MATCHES "^DESTDIR=(.*)$" OR NOT root_line MATCHES "^ROOT=(.*)$")
  message(FATAL_ERROR "${TIBRASK_INSTALLED} does not say under which DESTDIR it was "
    "installed (an older build wrote it): install again, then uninstall")
endif()
string(REGEX REPLACE "^DESTDIR=" "" installed_destdir "${given_line}")
string(REGEX REPLACE "^ROOT=" "" root "${root_line}")

set(destdir "$ENV{DESTDIR}")
set(same OFF)
if(destdir STREQUAL installed_destdir)
  set(same ON)
elseif(destdir AND root)
  get_filename_component(destdir_root "${destdir}" ABSOLUTE)
  if(destdir_root STREQUAL root)
    set(same ON)
  endif()
endif()
if(NOT same)
  if(installed_destdir STREQUAL "")
    set(was "without DESTDIR")
  else()
    set(was "with DESTDIR=${installed_destdir}")
  endif()
  message(FATAL_ERROR "the last install from this build was made ${was}, "
    "so the uninstall needs the same DESTDIR: nothing was removed")
endif()

# A listed path is removed only when it is absolute, has no ".." in it and,
# under a DESTDIR, lies inside it once links are resolved.
if(root)
  file(REAL_PATH "${root}" real_root)
endif()
set(folders "")
foreach(file IN LISTS files)
  if(NOT IS_ABSOLUTE "${file}" OR file MATCHES "(^|/)\\.\\.(/|$)")
    message(WARNING "Not removed, as it is not a plain absolute path: ${file}")
    continue()
  endif()
  set(path "${root}${file}")
  get_filename_component(folder "${path}" DIRECTORY)
  if(root)
    file(REAL_PATH "${folder}" real_folder)
    string(FIND "${real_folder}/" "${real_root}/" at)
    if(NOT at EQUAL 0)
      message(WARNING "Not removed, as it lies outside DESTDIR: ${path}")
      continue()
    endif()
  endif()
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  get_filename_component(name "${folder}" NAME)
  if(name STREQUAL "tibrask")
    list(APPEND folders "${folder}")
  endif()
endforeach()
# The folder of this program's own (share/doc/tibrask) goes too once empty;
# the shared ones (bin, share/man/man1) stay.
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  file(GLOB left "${folder}/*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
file(REMOVE "${TIBRASK_INSTALLED}")
