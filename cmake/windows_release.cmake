# The Windows build's release files: the README and licence for Windows users
# with CRLF line ends, and each exe's resources (version information and an
# application manifest).
# (README.txt gets its option list at build time: cmake/option_texts.cmake.)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
  ${TIBRASK_GENERATED}/README.txt.in @ONLY NEWLINE_STYLE CRLF)
configure_file(${TIBRASK_LICENSE} ${TIBRASK_GENERATED}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
set(TIBRASK_WINDOWS_TEXTS ${TIBRASK_GENERATED}/README.txt ${TIBRASK_GENERATED}/LICENSE.txt)

# The manifest's version has four parts.
set(TIBRASK_FILE_VERSION ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
set(TIBRASK_MANIFEST_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)

# Gives target (an exe) its version information, with description as the
# file's description, and the application manifest.
function(tibrask_windows_resources target description)
  set(TIBRASK_EXE_NAME ${target})
  set(TIBRASK_EXE_DESCRIPTION "${description}")
  set(manifest ${TIBRASK_GENERATED}/${target}.manifest)
  set(TIBRASK_MANIFEST_FILE ${manifest})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/app.manifest.in ${manifest} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in
    ${TIBRASK_GENERATED}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${TIBRASK_GENERATED}/${target}.rc)
  # windres does not see that the script takes in the manifest.
  set_property(SOURCE ${TIBRASK_GENERATED}/${target}.rc
    TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
endfunction()
