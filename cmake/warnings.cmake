# The warnings every target builds with, through the tibrask_options
# interface library: -Wall -Wextra -Wpedantic -Wshadow always, the strict set
# with TIBRASK_STRICT_WARNINGS, and errors with TIBRASK_WERROR.
option(TIBRASK_STRICT_WARNINGS
  "Also warn of implicit conversions, old-style casts, missing virtual destructors, hidden overloads, functions without a declaration and null dereferences"
  OFF)

target_compile_options(tibrask_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(TIBRASK_STRICT_WARNINGS)
  target_compile_options(tibrask_options INTERFACE
    -Wconversion -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
    -Wmissing-declarations -Wnull-dereference)
endif()
# GCC 12 warns falsely of overlapping copies inside libstdc++ when an
# optimised build makes a string of "literal" + std::string (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tibrask_options INTERFACE -Wno-restrict)
endif()
if(TIBRASK_WERROR)
  target_compile_options(tibrask_options INTERFACE -Werror)
endif()
