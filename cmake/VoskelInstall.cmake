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
install(DIRECTORY platform/include/vcl DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT VoskelTargets NAMESPACE Voskel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Voskel
        COMPONENT dev)

configure_package_config_file(cmake/VoskelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VoskelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Voskel)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VoskelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VoskelConfig.cmake ${PROJECT_BINARY_DIR}/VoskelConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Voskel COMPONENT dev)

# pkg-config: the file finds the prefix from where it is installed, so the tree may be moved.
file(RELATIVE_PATH VOSKEL_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VOSKEL_PC_TO_PREFIX "${VOSKEL_PC_TO_PREFIX}")
if(VOSKEL_STATIC_APPLICATION)
  # The package module beside the archive has the same name: name the archive itself.
  set(VOSKEL_PC_LIBS "\${libdir}/libvoskel.a")
else()
  set(VOSKEL_PC_LIBS "-lvoskel")
endif()
configure_file(cmake/voskel.pc.in ${PROJECT_BINARY_DIR}/voskel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/voskel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)

include(cmake/VoskelPackaging.cmake)
