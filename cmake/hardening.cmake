# Debian's hardening flags, as dpkg-buildflags gives them (fortified
# functions, stack protector, format checks, read-only relocations), on every
# optimised native build: so a package that cpack makes from a plain build is
# hardened as Debian's own packages are. Optimisation and debug information
# stay the build type's. Debug builds leave them out, as _FORTIFY_SOURCE
# needs optimisation, and so do sanitizer builds and cross builds.
#
# The packager's flags win. dpkg-buildflags runs in the environment it is
# given (DEB_BUILD_MAINT_OPTIONS is the packager's to set), and of what it
# gives, only the flags the packager's own lack are added: none of a kind
# already given (-fstack-protector-strong beside -fno-stack-protector,
# -Wformat beside -Wformat=2), no _FORTIFY_SOURCE when the packager's flags
# define or undefine it, and no link flag when the packager gives any. With
# CMAKE_BUILD_TYPE=None, as Debian's build helpers configure, the packager's
# flags are all there is, and nothing is added.
include(CMakeDependentOption)
cmake_dependent_option(TIBRASK_HARDEN "Build with Debian's hardening flags (dpkg-buildflags)" ON
  "NOT TIBRASK_SANITIZE;NOT CMAKE_CROSSCOMPILING" OFF)
if(NOT TIBRASK_HARDEN)
  return()
endif()
if(CMAKE_BUILD_TYPE STREQUAL "None")
  message(STATUS "CMAKE_BUILD_TYPE=None: built with the given flags alone, no hardening added")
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
  execute_process(COMMAND ${TIBRASK_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

# Sets out to what a flag sets, whatever its value or sign: -Wformat=2 and
# -Wno-format set "-Wformat", every -fstack-protector form "-fstack-protector",
# -D_FORTIFY_SOURCE=3 and -U_FORTIFY_SOURCE "-D_FORTIFY_SOURCE".
function(tibrask_flag_key flag out)
  if(flag MATCHES "^-[DU]([A-Za-z_][A-Za-z0-9_]*)")
    set(key "-D${CMAKE_MATCH_1}")
  elseif(flag MATCHES "^-W(no-)?error=(.*)$")
    set(key "-Werror=${CMAKE_MATCH_2}")
  elseif(flag MATCHES "^-f(no-)?stack-protector")
    set(key "-fstack-protector")
  elseif(flag MATCHES "^-([fWm])(no-)?([^=]*)")
    set(key "-${CMAKE_MATCH_1}${CMAKE_MATCH_3}")
  else()
    set(key "${flag}")
  endif()
  set(${out} "${key}" PARENT_SCOPE)
endfunction()

# The packager's compile flags: CXXFLAGS (which CMake reads into
# CMAKE_CXX_FLAGS when the build is first configured), CMAKE_CXX_FLAGS as
# given, and CPPFLAGS.
separate_arguments(tibrask_given UNIX_COMMAND
  "${CMAKE_CXX_FLAGS} $ENV{CXXFLAGS} $ENV{CPPFLAGS}")
set(tibrask_given_keys "")
foreach(flag IN LISTS tibrask_given)
  tibrask_flag_key("${flag}" key)
  list(APPEND tibrask_given_keys "${key}")
endforeach()

tibrask_debian_flags(CPPFLAGS cppflags)
tibrask_debian_flags(CXXFLAGS cxxflags)
set(TIBRASK_HARDEN_COMPILE_FLAGS "")
foreach(flag IN LISTS cppflags cxxflags)
  tibrask_flag_key("${flag}" key)
  if(NOT key IN_LIST tibrask_given_keys AND NOT flag IN_LIST TIBRASK_HARDEN_COMPILE_FLAGS)
    list(APPEND TIBRASK_HARDEN_COMPILE_FLAGS "${flag}")
  endif()
endforeach()

string(STRIP "${CMAKE_EXE_LINKER_FLAGS} $ENV{LDFLAGS}" tibrask_given_link)
set(TIBRASK_HARDEN_LINK_FLAGS "")
if(tibrask_given_link STREQUAL "")
  tibrask_debian_flags(LDFLAGS TIBRASK_HARDEN_LINK_FLAGS)
endif()
string(JOIN " " tibrask_added ${TIBRASK_HARDEN_COMPILE_FLAGS} ${TIBRASK_HARDEN_LINK_FLAGS})
message(STATUS "Hardening flags added: ${tibrask_added}")

set(optimised "$<NOT:$<CONFIG:Debug>>")
add_compile_options("$<${optimised}:${TIBRASK_HARDEN_COMPILE_FLAGS}>")
add_link_options("$<${optimised}:${TIBRASK_HARDEN_LINK_FLAGS}>")
unset(optimised)
unset(cppflags)
unset(cxxflags)
