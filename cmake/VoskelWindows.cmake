# The Windows build's own dependencies and names. Debian has no mingw SQLite, GoogleTest or {fmt}:
# SQLite is compiled from the amalgamation that `scripts/deps win32` generates from Debian's
# sqlite3 source package, GoogleTest from Debian's googletest sources, {fmt} header-only from
# Debian's headers. DLLs carry no "lib" prefix.

set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")

set(VOSKEL_SQLITE_AMALGAMATION "${PROJECT_SOURCE_DIR}/build/deps/sqlite3" CACHE PATH
    "Directory holding sqlite3.c and sqlite3.h (scripts/deps win32 generates them)")
if(NOT EXISTS ${VOSKEL_SQLITE_AMALGAMATION}/sqlite3.c)
  message(FATAL_ERROR "No SQLite amalgamation in ${VOSKEL_SQLITE_AMALGAMATION}: run scripts/deps win32")
endif()
enable_language(C)
enable_language(RC)
add_library(voskel_sqlite3 STATIC ${VOSKEL_SQLITE_AMALGAMATION}/sqlite3.c)
target_include_directories(voskel_sqlite3 SYSTEM PUBLIC ${VOSKEL_SQLITE_AMALGAMATION})
target_compile_definitions(voskel_sqlite3 PRIVATE SQLITE_ENABLE_COLUMN_METADATA SQLITE_THREADSAFE=1
                                                  SQLITE_OMIT_LOAD_EXTENSION)
set_target_properties(voskel_sqlite3 PROPERTIES C_VISIBILITY_PRESET hidden)
# Debian's SQLite is not what this build debugs: without debug information the amalgamation, the
# longest single compile of the build, takes a third less time.
target_compile_options(voskel_sqlite3 PRIVATE -g0)
add_library(SQLite::SQLite3 ALIAS voskel_sqlite3)

if(VOSKEL_BUILD_TESTS AND EXISTS ${VOSKEL_SQLITE_AMALGAMATION}/shell.c)
  # The engine's own sqlite3 program, from the same sources, for the tests that share files with
  # it (Windows has none of its own).
  add_executable(voskel_sqlite3_shell ${VOSKEL_SQLITE_AMALGAMATION}/shell.c)
  target_link_libraries(voskel_sqlite3_shell PRIVATE voskel_sqlite3)
  target_compile_definitions(voskel_sqlite3_shell PRIVATE SQLITE_OMIT_LOAD_EXTENSION)
  target_compile_options(voskel_sqlite3_shell PRIVATE -g0)
  set_target_properties(voskel_sqlite3_shell PROPERTIES OUTPUT_NAME sqlite3)
endif()

if(VOSKEL_BUILD_TESTS AND EXISTS /usr/include/fmt/format.h)
  # {fmt} for the formatter's tests: Debian's headers (libfmt-dev), used header-only. They are
  # copied out, as the host's include folder is no place for a Windows build to look.
  file(COPY /usr/include/fmt DESTINATION ${PROJECT_BINARY_DIR}/deps/fmt)
  add_library(voskel_fmt INTERFACE)
  target_include_directories(voskel_fmt SYSTEM INTERFACE ${PROJECT_BINARY_DIR}/deps/fmt)
  target_compile_definitions(voskel_fmt INTERFACE FMT_HEADER_ONLY)
  add_library(fmt::fmt ALIAS voskel_fmt)
endif()

if(VOSKEL_BUILD_TESTS)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(_t gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${_t})
      add_library(GTest::${_t} ALIAS ${_t})
    endif()
  endforeach()
endif()

# The runtime DLLs the modules import: the GCC, C++ and winpthread runtimes and zlib. They are
# shipped beside voskel.exe rather than linked statically into each module: an exception thrown in
# one DLL and caught in another needs the one unwinder (libgcc_s_dw2) and the one C++ runtime they
# share. The build puts them beside its programs too, so that its tests run what a user unpacks.
set(VOSKEL_WINDOWS_RUNTIME "")
foreach(_dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                  OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} finds no ${_dll}: run scripts/deps win32")
  endif()
  get_filename_component(_path "${_path}" REALPATH)
  list(APPEND VOSKEL_WINDOWS_RUNTIME "${_path}")
endforeach()
if(PROJECT_IS_TOP_LEVEL)
  file(COPY ${VOSKEL_WINDOWS_RUNTIME} DESTINATION ${PROJECT_BINARY_DIR}/bin)
endif()
if(VOSKEL_INSTALL)
  install(FILES ${VOSKEL_WINDOWS_RUNTIME} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  # A stripped install (cpack's) strips their debug information too: libstdc++-6.dll alone
  # carries some 17 MB of it.
  foreach(_path ${VOSKEL_WINDOWS_RUNTIME})
    get_filename_component(_dll ${_path} NAME)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_dll}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT runtime)
  endforeach()
  # Their licences, as Debian's packages of them state them.
  foreach(_doc gcc-mingw-w64-base mingw-w64-common libz-mingw-w64)
    if(EXISTS /usr/share/doc/${_doc}/copyright)
      install(FILES /usr/share/doc/${_doc}/copyright
              DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/voskel/runtime RENAME ${_doc}.copyright
              COMPONENT runtime)
    endif()
  endforeach()
endif()
