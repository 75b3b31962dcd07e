# The packager's flags win over the hardening flags the build adds: each
# case configures the project (configure only) with a packager's
# environment and reads the compile command of one source file and the link
# command of the program. Every flag the case names must be there exactly as
# often as it says, and none of the flags it forbids.
# Run with -DSOURCE=<checkout> -DWORK=<scratch folder> -DDPKG_BUILDFLAGS=<path>
# -DPROBES=<initial cache: what the system's probes found>.
execute_process(COMMAND "${DPKG_BUILDFLAGS}" --get CPPFLAGS OUTPUT_VARIABLE deb_cpp
  OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${DPKG_BUILDFLAGS}" --get CXXFLAGS OUTPUT_VARIABLE deb_cxx
  OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${DPKG_BUILDFLAGS}" --get LDFLAGS OUTPUT_VARIABLE deb_ld
  OUTPUT_STRIP_TRAILING_WHITESPACE)

# The configure command of a case, in WORK/name, with the environment
# settings in ENV and the cache settings in ARGS.
function(configure_command out name)
  cmake_parse_arguments(PARSE_ARGV 2 case "" "" "ENV;ARGS;COMPILE;LINK")
  set(${out} ${CMAKE_COMMAND} -E env --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS
    --unset=DEB_BUILD_MAINT_OPTIONS ${case_ENV}
    ${CMAKE_COMMAND} -C "${PROBES}" -S "${SOURCE}" -B "${WORK}/${name}" -G "Unix Makefiles"
    -DBUILD_TESTING=OFF
    ${case_ARGS} PARENT_SCOPE)
endfunction()

# Records a case: its name, its ENV and ARGS, and what it checks, COMPILE
# and LINK holding "flag=n", the flag n times in that command (0: it must
# not be there). The cases are configured together at the end.
set(cases "")
macro(check name)
  list(APPEND cases ${name})
  set(case_${name} ${ARGN})
endmacro()

# Checks the commands of a configured case.
function(verify name)
  cmake_parse_arguments(PARSE_ARGV 1 case "" "" "ENV;ARGS;COMPILE;LINK")
  set(build "${WORK}/${name}")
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
          "${${kind}}")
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

# Every case configured at once (execute_process runs its commands side by
# side), then each checked; a case whose configure failed is run again alone
# for its output.
set(commands "")
foreach(name IN LISTS cases)
  file(REMOVE_RECURSE "${WORK}/${name}")
  configure_command(command ${name} ${case_${name}})
  # Each writes to the null device: side by side, their outputs would be
  # piped into each other, and one that ended first would break the others.
  list(APPEND commands COMMAND sh -c "exec \"$@\" >/dev/null" sh ${command})
endforeach()
execute_process(${commands} RESULTS_VARIABLE statuses OUTPUT_QUIET ERROR_QUIET)
foreach(name status IN ZIP_LISTS cases statuses)
  if(NOT status EQUAL 0)
    configure_command(command ${name} ${case_${name}})
    execute_process(COMMAND ${command} OUTPUT_VARIABLE output ERROR_VARIABLE output)
    message(SEND_ERROR "${name}: configure failed:\n${output}")
  else()
    verify(${name} ${case_${name}})
  endif()
endforeach()
