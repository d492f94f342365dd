# Warning and sanitizer settings applied to the project's own targets.

add_library(voskel_build_options INTERFACE)
target_compile_options(voskel_build_options INTERFACE -Wall -Wextra)
# Nothing replaces our libraries' functions from outside, so calls inside a library may be
# direct and inlined rather than going through the PLT on every row.
target_compile_options(voskel_build_options INTERFACE -fno-semantic-interposition)
if(VOSKEL_WERROR)
  target_compile_options(voskel_build_options INTERFACE -Werror)
endif()

if(VOSKEL_SANITIZE)
  set(_voskel_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_voskel_san})
  add_link_options(${_voskel_san})
endif()

# voskel_target(<target>): our warnings on a target of ours (never exported to consumers).
function(voskel_target tgt)
  target_link_libraries(${tgt} PRIVATE $<BUILD_INTERFACE:voskel_build_options>)
endfunction()

# voskel_soname(<var> <library file>): the soname a system library is loaded by, its file name
# up to its major version.
function(voskel_soname var library)
  list(GET library 0 _file)
  get_filename_component(_file "${_file}" REALPATH)
  get_filename_component(_file "${_file}" NAME)
  string(REGEX MATCH "^.*\\.so\\.[0-9]+" _soname "${_file}")
  if(NOT _soname)
    message(FATAL_ERROR "No major version in the name of ${library} (${_file})")
  endif()
  set(${var} ${_soname} PARENT_SCOPE)
endfunction()

# A fuzzing build instruments the libraries as well, so that libFuzzer sees the coverage of the
# code it drives and the sanitizers watch all of it; undefined behaviour stops the run.
if(VOSKEL_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The two-word 128-bit type that targets without __int128 use, forced on a native build so that
# its results are tested where the built-in type can check them.
option(VOSKEL_PORTABLE_INT128 "Use the portable 128-bit integer type even where __int128 exists" OFF)
if(VOSKEL_PORTABLE_INT128)
  add_compile_definitions(VCL_PORTABLE_INT128)
endif()
