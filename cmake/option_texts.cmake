# The texts made from the option table (app/command_line.hpp) by
# tools/option_texts.cpp, at build time: the manual page with its OPTIONS
# filled in, README.txt with its option list, the shell completions, and
# the list that README.md must hold (a release test compares them).
set(tibrask_option_sources ${PROJECT_SOURCE_DIR}/tools/option_texts.cpp
  ${PROJECT_SOURCE_DIR}/app/command_line.hpp)
if(CMAKE_CROSSCOMPILING)
  # It runs on the build machine, so a cross build compiles it with the
  # build machine's own compiler: it includes only the table's header.
  find_program(TIBRASK_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TIBRASK_HOST_CXX)
    message(FATAL_ERROR "A C++20 compiler for the build machine (c++, g++ or clang++) is needed "
      "to make the texts of the options")
  endif()
  set(tibrask_option_texts ${PROJECT_BINARY_DIR}/tibrask-option-texts)
  add_custom_command(OUTPUT ${tibrask_option_texts}
    COMMAND ${TIBRASK_HOST_CXX} -std=c++20 -O1 -I${PROJECT_SOURCE_DIR}
      ${PROJECT_SOURCE_DIR}/tools/option_texts.cpp -o ${tibrask_option_texts}
    DEPENDS ${tibrask_option_sources}
    COMMENT "Building the option texts' writer for the build machine"
    VERBATIM)
else()
  add_executable(tibrask-option-texts tools/option_texts.cpp)
  target_include_directories(tibrask-option-texts PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(tibrask-option-texts PRIVATE tibrask_options)
  set(tibrask_option_texts tibrask-option-texts)
endif()

# Writes out, of kind (see tools/option_texts.cpp), from the template given
# after it if any; the file is added to tibrask_option_outputs.
function(tibrask_option_text kind out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${tibrask_option_texts} ${kind} ${out} ${ARGN}
    DEPENDS ${tibrask_option_texts} ${ARGN}
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY tibrask_option_outputs ${out})
endfunction()

if(WIN32)
  # README.txt, configured with its marker kept (cmake/windows_release.cmake).
  tibrask_option_text(list-windows ${TIBRASK_GENERATED}/README.txt
    ${TIBRASK_GENERATED}/README.txt.in)
else()
  # tibrask.1, configured with its marker kept (cmake/release.cmake).
  tibrask_option_text(man ${TIBRASK_GENERATED}/tibrask.1 ${TIBRASK_GENERATED}/tibrask.1.in)
  set(TIBRASK_COMPLETIONS ${TIBRASK_GENERATED}/completions)
  file(MAKE_DIRECTORY ${TIBRASK_COMPLETIONS})
  tibrask_option_text(bash ${TIBRASK_COMPLETIONS}/tibrask)
  tibrask_option_text(zsh ${TIBRASK_COMPLETIONS}/_tibrask)
  tibrask_option_text(fish ${TIBRASK_COMPLETIONS}/tibrask.fish)
  tibrask_option_text(list-unix ${TIBRASK_GENERATED}/option-list.txt)
endif()
get_property(tibrask_option_outputs GLOBAL PROPERTY tibrask_option_outputs)
add_custom_target(tibrask_option_texts ALL DEPENDS ${tibrask_option_outputs})
