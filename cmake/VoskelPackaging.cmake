# Debian packages built by CPack: voskel (the runtime component) and voskel-dev (the dev one).
# scripts/package configures a Release tree for /usr without RPATH, with VOSKEL_DEBIAN_LAYOUT on,
# and runs cpack; docs/packaging.md describes the packages.
option(VOSKEL_DEBIAN_LAYOUT "Install the copyright and changelogs a Debian package carries" OFF)

set(_voskel_maintainer "The Voskel developers <voskel@example.org>")

if(VOSKEL_DEBIAN_LAYOUT)
  # copyright (machine-readable, the MIT license under its Debian name, Expat), the Debian
  # changelog and the upstream one, gzipped as policy asks, in each package's doc directory.
  set(_debian ${PROJECT_BINARY_DIR}/debian)
  file(MAKE_DIRECTORY ${_debian})
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE _license)
  string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" _license "${_license}")
  string(REGEX REPLACE "\n$" "" _license "${_license}")
  string(REPLACE "\n\n" "\n.\n" _license "${_license}")
  string(REPLACE "\n" "\n " _license "${_license}")
  file(WRITE ${_debian}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: Voskel\n\n"
       "Files: *\nCopyright: 2026 The Voskel developers\nLicense: Expat\n ${_license}\n")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(_when "$ENV{SOURCE_DATE_EPOCH}")
  else()
    string(TIMESTAMP _when "%s" UTC)
  endif()
  execute_process(COMMAND date -u -R -d @${_when} OUTPUT_VARIABLE _date
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  file(WRITE ${_debian}/changelog.Debian
       "voskel (${PROJECT_VERSION}-1) unstable; urgency=medium\n\n"
       "  * Upstream release ${PROJECT_VERSION}; see changelog.gz.\n\n"
       " -- ${_voskel_maintainer}  ${_date}\n")
  configure_file(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${_debian}/changelog COPYONLY)
  execute_process(COMMAND gzip -9nf ${_debian}/changelog.Debian ${_debian}/changelog
                  COMMAND_ERROR_IS_FATAL ANY)
  foreach(_component runtime dev)
    set(_name voskel)
    if(_component STREQUAL "dev")
      set(_name voskel-dev)
    endif()
    install(FILES ${_debian}/copyright ${_debian}/changelog.Debian.gz ${_debian}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_name} COMPONENT ${_component})
  endforeach()
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/voskel COMPONENT runtime)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME voskel)
set(CPACK_PACKAGE_VENDOR "The Voskel developers")
set(CPACK_PACKAGE_CONTACT "${_voskel_maintainer}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description carries its own summary line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' own dependencies (libc, libstdc++, libsqlite3) come from
# dpkg-shlibdeps, the shlibs file from CPack, the symbols file from dpkg-gensymbols (run with the
# rest of VoskelDebFinish.cmake, which also drops CPack's ldconfig-only maintainer scripts); the
# dynamic linker's cache is refreshed by the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpq is loaded at the first PostgreSQL name, libedit by the shell at a terminal and zlib by the
# PNG export rather than linked, so shlibdeps sees none of them.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libedit2, zlib1g")
if(VOSKEL_WITH_POSTGRESQL)
  string(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS ", libpq5")
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/VoskelDebFinish.cmake)
set(CPACK_VOSKEL_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME voskel)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME voskel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "libfmt-dev")  # for <voskel/DecimalFmt.h>
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "exact fixed-point money arithmetic and BCD fields for database applications
Voskel gives database applications that handle money exact fixed-point
arithmetic (Decimal: a 64-bit count of ten-thousandths with 0 to 4 decimal
places) and BCD fields rounded to a chosen number of places, on SQLite and
PostgreSQL.

This package holds the shared libraries, the loadable package and the voskel
command-line host.")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "exact fixed-point money arithmetic and BCD fields - development files
Voskel gives database applications that handle money exact fixed-point
arithmetic and BCD fields rounded to a chosen number of places.

This package holds the headers, the CMake package (find_package(Voskel)) and
the pkg-config file (voskel.pc).")
if(WIN32)
  # The Windows distribution: one ZIP of the install tree, runtime DLLs included
  # (cmake/VoskelWindows.cmake), under a folder of the same name.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME voskel-${PROJECT_VERSION}-win32)
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
endif()
include(CPack)
