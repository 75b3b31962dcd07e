# Debian's hardening flags, as dpkg-buildflags gives them to a package built
# with hardening=+all (fortified functions, stack protector, format checks,
# read-only relocations bound at start), on every optimised native build:
# so a package that cpack makes from a plain build is hardened as Debian's
# own packages are. Optimisation and debug information stay the build
# type's. Debug builds leave them out, as _FORTIFY_SOURCE needs optimisation,
# and so do sanitizer builds and cross builds.
include(CMakeDependentOption)
cmake_dependent_option(TIBRASK_HARDEN "Build with Debian's hardening flags (dpkg-buildflags)" ON
  "NOT TIBRASK_SANITIZE;NOT CMAKE_CROSSCOMPILING" OFF)
if(NOT TIBRASK_HARDEN)
  return()
endif()
find_program(TIBRASK_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TIBRASK_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found (Debian: dpkg-dev): built without hardening flags")
  return()
endif()

# Sets out to the flags dpkg-buildflags gives for kind (CPPFLAGS, CXXFLAGS,
# LDFLAGS), less those the build type decides and the source-path mapping,
# which assumes the build starts in the source folder.
function(tibrask_debian_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      ${TIBRASK_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

tibrask_debian_flags(CPPFLAGS TIBRASK_HARDEN_CPPFLAGS)
tibrask_debian_flags(CXXFLAGS TIBRASK_HARDEN_CXXFLAGS)
tibrask_debian_flags(LDFLAGS TIBRASK_HARDEN_LDFLAGS)
set(optimised "$<NOT:$<CONFIG:Debug>>")
add_compile_options("$<${optimised}:${TIBRASK_HARDEN_CPPFLAGS};${TIBRASK_HARDEN_CXXFLAGS}>")
add_link_options("$<${optimised}:${TIBRASK_HARDEN_LDFLAGS}>")
unset(optimised)
