# Read by cpack once for each package it makes. A build makes only its own
# system's packages: a Windows build never makes a .deb of the exe, however
# cpack is asked. The source package is the same from any build.
list(FIND CPACK_TIBRASK_GENERATORS "${CPACK_GENERATOR}" tibrask_generator)
if(NOT CPACK_INSTALLED_DIRECTORIES AND tibrask_generator EQUAL -1)
  message(FATAL_ERROR
    "this build makes ${CPACK_TIBRASK_GENERATORS} packages only, not ${CPACK_GENERATOR}")
endif()
