# voskel_check_listed(<dir> <file>...): every source and header file directly in <dir> is one of
# the files named (relative to <dir>), whatever the build leaves out, so that no file drops out
# of a build unnoticed: an unlisted one stops the configuration. A file added later makes the
# build configure again.
function(voskel_check_listed dir)
  file(GLOB _present CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.cpp ${dir}/*.h)
  if(ARGN)
    list(REMOVE_ITEM _present ${ARGN})
  endif()
  if(_present)
    list(JOIN _present ", " _unlisted)
    file(RELATIVE_PATH _where ${PROJECT_SOURCE_DIR} ${dir})
    message(FATAL_ERROR "${_where}: not in any source list of its CMakeLists.txt: ${_unlisted}")
  endif()
endfunction()
