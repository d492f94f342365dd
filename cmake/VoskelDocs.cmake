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
  if(VOSKEL_DEBIAN_LAYOUT)
    # Registers the reference with doc-base, so documentation browsers list it.
    set(_html ${CMAKE_INSTALL_PREFIX}/${_docdir}/html)
    file(WRITE ${PROJECT_BINARY_DIR}/debian/voskel-reference
         "Document: voskel-reference\n"
         "Title: Voskel API reference\n"
         "Author: The Voskel developers\n"
         "Abstract: The classes and functions of the Voskel headers: Decimal, Allocate and\n"
         " Split, TDecimalField, TDecimalQuery and TDecimalTable, and the platform headers\n"
         " (vcl/) an application calls.\n"
         "Section: Programming/C++\n\n"
         "Format: HTML\n"
         "Index: ${_html}/index.html\n"
         "Files: ${_html}/*.html\n")
    install(FILES ${PROJECT_BINARY_DIR}/debian/voskel-reference
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc-base RENAME voskel-dev.voskel-reference
            COMPONENT dev)
  endif()
endif()
