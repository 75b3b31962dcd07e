# The packager's flags win over the hardening flags the build adds: each
# case configures the project (configure only) with a packager's
# environment and reads the compile command of one source file and the link
# command of the program. Every flag the case names must be there exactly as
# often as it says, and none of the flags it forbids.
# Run with -DSOURCE=<checkout> -DWORK=<scratch folder> -DDPKG_BUILDFLAGS=<path>.
execute_process(COMMAND "${DPKG_BUILDFLAGS}" --get CPPFLAGS OUTPUT_VARIABLE deb_cpp
  OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${DPKG_BUILDFLAGS}" --get CXXFLAGS OUTPUT_VARIABLE deb_cxx
  OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${DPKG_BUILDFLAGS}" --get LDFLAGS OUTPUT_VARIABLE deb_ld
  OUTPUT_STRIP_TRAILING_WHITESPACE)

# Configures in WORK/name with the environment settings in ENV and the
# cache settings in ARGS, then checks the commands: COMPILE and LINK hold
# "flag=n", the flag n times in that command (0: it must not be there).
function(check name)
  cmake_parse_arguments(PARSE_ARGV 1 case "" "" "ENV;ARGS;COMPILE;LINK")
  set(build "${WORK}/${name}")
  file(REMOVE_RECURSE "${build}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS
      --unset=DEB_BUILD_MAINT_OPTIONS ${case_ENV}
      ${CMAKE_COMMAND} -S "${SOURCE}" -B "${build}" -G "Unix Makefiles" -DBUILD_TESTING=OFF
      ${case_ARGS}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${name}: configure failed:\n${output}")
    return()
  endif()
  file(READ "${build}/compile_commands.json" commands)
  string(REGEX MATCH "\"command\": \"[^\"]*app/main\\.cpp\"" compile "${commands}")
  file(READ "${build}/app/CMakeFiles/tibrask.dir/link.txt" link)
  foreach(kind compile link)
    string(TOUPPER "${kind}" upper)
    foreach(expected IN LISTS case_${upper})
      string(REGEX MATCH "^(.*)=([0-9]+)$" ignored "${expected}")
      set(flag "${CMAKE_MATCH_1}")
      set(times "${CMAKE_MATCH_2}")
      string(REGEX REPLACE "([][.^$*+?(){}|\\\\])" "\\\\\\1" pattern "${flag}")
      string(REGEX MATCHALL "(^| )${pattern}( |$)" found " ${${kind}} ")
      list(LENGTH found count)
      if(NOT count EQUAL times)
        message(SEND_ERROR "${name}: ${flag} ${count} times, not ${times}, in the ${kind} command:\n"
          "${${kind}}\n${output}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Plain build: Debian's flags added, once each.
check(plain
  COMPILE -D_FORTIFY_SOURCE=2=1 -fstack-protector-strong=1 -Wformat=1
    -Werror=format-security=1
  LINK -Wl,-z,relro=1 -Wl,-z,now=0)
# The packager's fortify level stays, and is not defined again.
check(fortify3 ENV "CXXFLAGS=-O2 -D_FORTIFY_SOURCE=3"
  COMPILE -D_FORTIFY_SOURCE=3=1 -D_FORTIFY_SOURCE=2=0 -fstack-protector-strong=1)
check(fortify-undefined ENV "CXXFLAGS=-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3"
  COMPILE -U_FORTIFY_SOURCE=1 -D_FORTIFY_SOURCE=3=1 -D_FORTIFY_SOURCE=2=0)
check(fortify-in-cppflags ENV "CPPFLAGS=-D_FORTIFY_SOURCE=1"
  COMPILE -D_FORTIFY_SOURCE=2=0 -fstack-protector-strong=1)
check(fortify-in-cache ARGS "-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=3"
  COMPILE -D_FORTIFY_SOURCE=3=1 -D_FORTIFY_SOURCE=2=0)
# dpkg-buildflags' own flags, as debhelper passes them: nothing twice, and
# the link flags are the packager's alone.
check(debhelper
  ENV "CXXFLAGS=${deb_cxx} ${deb_cpp}" "LDFLAGS=${deb_ld} -Wl,--as-needed"
  COMPILE -D_FORTIFY_SOURCE=2=1 -fstack-protector-strong=1 -Wformat=1
    -Werror=format-security=1 -Wdate-time=1
  LINK -Wl,-z,relro=1 -Wl,-z,now=0 -Wl,--as-needed=1)
# A flag of the same kind in another form wins.
check(own-forms ENV "CXXFLAGS=-fno-stack-protector -Wformat=2"
  COMPILE -fno-stack-protector=1 -fstack-protector-strong=0 -Wformat=2=1 -Wformat=0)
# The packager's hardening choice is dpkg-buildflags' to read.
check(maint-options ENV "DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow"
  LINK -Wl,-z,relro=1 -Wl,-z,now=1)
check(maint-options-off ENV "DEB_BUILD_MAINT_OPTIONS=hardening=-all"
  COMPILE -D_FORTIFY_SOURCE=2=0 -fstack-protector-strong=0
  LINK -Wl,-z,relro=0)
# Debian's build type: the given flags and nothing else.
check(none ENV "CXXFLAGS=-O2" ARGS -DCMAKE_BUILD_TYPE=None
  COMPILE -O2=1 -D_FORTIFY_SOURCE=2=0 -fstack-protector-strong=0 -Wformat=0
  LINK -Wl,-z,relro=0)
