# Install rules and the exported package: find_package(Voskel) gives Voskel::voskel (the value
# class, the components and the platform libraries they need) and, when that is a static library,
# Voskel::package (the package module itself).
include(CMakePackageConfigHelpers)

set(_voskel_targets vcl35 vcldb35 voskel ${VOSKEL_APPLICATION_LIBRARY})
list(REMOVE_DUPLICATES _voskel_targets)
# Two components, as a distribution splits them: runtime (the versioned shared libraries, the
# program and its module, the default for any rule that names none) and dev (headers, the
# unversioned links, archives and the files that find them).
install(TARGETS ${_voskel_targets} EXPORT VoskelTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/voskel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(DIRECTORY platform/core/include/vcl platform/db/include/vcl
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT VoskelTargets NAMESPACE Voskel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Voskel
        COMPONENT dev)

configure_package_config_file(cmake/VoskelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VoskelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Voskel)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VoskelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VoskelConfig.cmake ${PROJECT_BINARY_DIR}/VoskelConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Voskel COMPONENT dev)

# voskel.pc names the prefix the files are installed under, as Debian's own .pc files do. It is
# written at install time, so that a `cmake --install --prefix` gives its own prefix; DESTDIR stays
# a staging folder.
if(VOSKEL_STATIC_APPLICATION)
  # The package module beside the archive has the same name: name the archive itself.
  set(_pc_libs "\${libdir}/libvoskel.a")
else()
  set(_pc_libs "-lvoskel")
endif()
set(_pc_install "
set(VOSKEL_PC_DESCRIPTION [==[${PROJECT_DESCRIPTION}]==])
set(VOSKEL_PC_VERSION [==[${PROJECT_VERSION}]==])
set(VOSKEL_PC_LIBS [==[${_pc_libs}]==])
set(VOSKEL_PC_LIBDIR [==[${CMAKE_INSTALL_LIBDIR}]==])
set(VOSKEL_PC_INCLUDEDIR [==[${CMAKE_INSTALL_INCLUDEDIR}]==])
set(_voskel_pc_template [==[${PROJECT_SOURCE_DIR}/cmake/voskel.pc.in]==])
set(_voskel_pc [==[${PROJECT_BINARY_DIR}/pkgconfig/voskel.pc]==])
")
string(APPEND _pc_install [[
set(VOSKEL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(_dir VOSKEL_PC_LIBDIR VOSKEL_PC_INCLUDEDIR)
  if(NOT IS_ABSOLUTE "${${_dir}}")
    set(${_dir} "${CMAKE_INSTALL_PREFIX}/${${_dir}}")
  endif()
endforeach()
file(READ "${_voskel_pc_template}" _voskel_pc_text)
string(CONFIGURE "${_voskel_pc_text}" _voskel_pc_text @ONLY)
file(WRITE "${_voskel_pc}" "${_voskel_pc_text}")
file(INSTALL "${_voskel_pc}" DESTINATION "${VOSKEL_PC_LIBDIR}/pkgconfig")
]])
install(CODE "${_pc_install}" COMPONENT dev)

include(cmake/VoskelPackaging.cmake)
