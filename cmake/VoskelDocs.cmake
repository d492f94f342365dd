# The API reference: Doxygen over the public headers, target voskel_reference (build/<preset>/docs/html),
# where any Doxygen warning fails the build. With VOSKEL_BUILD_DOCS it is part of the default build
# and installed under share/doc.
option(VOSKEL_BUILD_DOCS "Build and install the API reference (needs Doxygen)" OFF)
if(VOSKEL_BUILD_DOCS)
  find_package(Doxygen REQUIRED)
else()
  find_package(Doxygen QUIET)
endif()
if(NOT DOXYGEN_FOUND)
  return()
endif()

set(VOSKEL_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
if(VOSKEL_BUILD_DOCS)
  set(_all ALL)
endif()
add_custom_target(voskel_reference ${_all}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VOSKEL_DOCS_DIR}/html
  COMMAND Doxygen::doxygen ${PROJECT_BINARY_DIR}/Doxyfile
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Building the API reference"
  VERBATIM)
if(VOSKEL_BUILD_DOCS AND VOSKEL_INSTALL)
  if(VOSKEL_DEBIAN_LAYOUT)
    set(_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/voskel-dev)
  else()
    set(_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/voskel)
  endif()
  install(DIRECTORY ${VOSKEL_DOCS_DIR}/html DESTINATION ${_docdir} COMPONENT dev)
endif()
