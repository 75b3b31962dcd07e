# What the Unix layer (platform/unix/) uses beyond POSIX, each found by a
# check here and used only where found, with a POSIX way beside it:
#   pipe2            the wake-up pipe made close-on-exec and non-blocking at
#                    once (else pipe, then fcntl)
#   SIGRTMIN..MAX    the real-time signals caught as stop requests (else none)
#   ENOMEDIUM,       the messages "Disk not ready" and "Disk-media error"
#   EMEDIUMTYPE      (else the access error, as for any other refusal)
#   flock            a lock of the open file beside the record lock (the
#                    process's), where the two are separate mechanisms (else
#                    the record lock alone, with the process's own opens of
#                    each file kept account of)
#   F_FULLFSYNC      a save synced to the disk itself, not only to its cache
#                    (macOS; else fdatasync, else fsync)
#   fdatasync        the file's data synced without its times (else fsync)
# The results go into a header made in the build folder,
# platform/unix/system_extras.hpp, which only the files in platform/unix/
# include.
#
# TIBRASK_POSIX_ONLY turns every extra off and compiles the Unix layer with
# POSIX's names alone (-U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L, and XSI's
# level for curses' wide characters), so that the POSIX ways build and run
# here as they would on a system without the extras.
option(TIBRASK_POSIX_ONLY "Build the Unix layer with POSIX alone, none of each system's extras" OFF)

# The BSDs and macOS implement flock as a record lock on the whole file, so
# that the two locks are one mechanism with different owners, and a run
# taking both would wait on its own lock.
set(tibrask_one_lock_systems Darwin FreeBSD NetBSD OpenBSD DragonFly)

if(TIBRASK_POSIX_ONLY)
  # The flags for the Unix layer's files. Curses declares its wide-character
  # functions only at XSI's level, so the console's files add that.
  set(TIBRASK_POSIX_FLAGS -U_GNU_SOURCE -U_DEFAULT_SOURCE -D_POSIX_C_SOURCE=200809L)
  set(TIBRASK_POSIX_CURSES_FLAGS ${TIBRASK_POSIX_FLAGS} -U_XOPEN_SOURCE -D_XOPEN_SOURCE=700)
  # GCC's C++ library on glibc needs glibc's own extensions: its <memory>
  # (which the curses console's files include) does not compile without
  # them. Those two files are then built with the compiler's usual names;
  # the other files of the layer include none of those headers.
  include(CheckCXXSourceCompiles)
  string(REPLACE ";" " " CMAKE_REQUIRED_FLAGS "${TIBRASK_POSIX_CURSES_FLAGS}")
  check_cxx_source_compiles("
    #include <memory>
    int main() { return *std::make_unique<int>(0); }" TIBRASK_POSIX_FLAGS_TAKE_MEMORY)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT TIBRASK_POSIX_FLAGS_TAKE_MEMORY)
    set(TIBRASK_POSIX_CURSES_FLAGS "")
    message(STATUS "TIBRASK_POSIX_ONLY: the C++ library needs the system's extensions; "
      "the curses console's files are built with them")
  endif()
  foreach(extra PIPE2 SIGRT MEDIUM_ERRORS SEPARATE_FLOCK F_FULLFSYNC FDATASYNC)
    set(TIBRASK_HAVE_${extra} 0)
  endforeach()
  message(STATUS "TIBRASK_POSIX_ONLY: the Unix layer uses POSIX alone")
else()
  set(TIBRASK_POSIX_FLAGS "")
  set(TIBRASK_POSIX_CURSES_FLAGS "")
  include(CheckCXXSymbolExists)
  include(CheckCXXSourceCompiles)
  check_cxx_symbol_exists(pipe2 "fcntl.h;unistd.h" TIBRASK_FOUND_PIPE2)
  # A range of numbers each usable as a signal, whatever the macros expand to.
  check_cxx_source_compiles("
    #include <csignal>
    int main() {
      struct sigaction action {};
      for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, nullptr, &action);
    }" TIBRASK_FOUND_SIGRT)
  check_cxx_source_compiles("
    #include <cerrno>
    int main() { return ENOMEDIUM + EMEDIUMTYPE; }" TIBRASK_FOUND_MEDIUM_ERRORS)
  check_cxx_source_compiles("
    #include <sys/file.h>
    int main() { return flock(0, LOCK_EX | LOCK_NB) + flock(0, LOCK_UN); }" TIBRASK_FOUND_FLOCK)
  check_cxx_symbol_exists(F_FULLFSYNC "fcntl.h" TIBRASK_FOUND_F_FULLFSYNC)
  check_cxx_symbol_exists(fdatasync "unistd.h" TIBRASK_FOUND_FDATASYNC)

  foreach(extra PIPE2 SIGRT MEDIUM_ERRORS F_FULLFSYNC FDATASYNC)
    if(TIBRASK_FOUND_${extra})
      set(TIBRASK_HAVE_${extra} 1)
    else()
      set(TIBRASK_HAVE_${extra} 0)
    endif()
  endforeach()
  if(TIBRASK_FOUND_FLOCK AND NOT CMAKE_SYSTEM_NAME IN_LIST tibrask_one_lock_systems)
    set(TIBRASK_HAVE_SEPARATE_FLOCK 1)
  else()
    set(TIBRASK_HAVE_SEPARATE_FLOCK 0)
  endif()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/system_extras.hpp.in
  ${PROJECT_BINARY_DIR}/generated/platform/unix/system_extras.hpp @ONLY)

# Gives target's Unix-layer sources the generated header and, with
# TIBRASK_POSIX_ONLY, the flags that leave only POSIX's names.
function(tibrask_unix_layer target flags)
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated)
  set(sources ${ARGN})
  if(flags)
    set_property(SOURCE ${sources} TARGET_DIRECTORY ${target} APPEND PROPERTY
      COMPILE_OPTIONS ${flags})
  endif()
endfunction()
