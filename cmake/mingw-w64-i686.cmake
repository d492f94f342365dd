# Cross-building for 32-bit Windows with Debian's mingw-w64 (posix threads); the test programs
# run under wine through cmake/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(_voskel_triplet i686-w64-mingw32)
set(CMAKE_C_COMPILER ${_voskel_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_voskel_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_voskel_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_voskel_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The emulator's wine prefix is private to the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine)
