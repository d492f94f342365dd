# Fails when a library exports a strong symbol outside its interface: for the package, its entry
# points, its resource table, the Register procedures of its units and the public Decimal classes;
# for another library, the patterns (one regular expression a line, # for comments) in ALLOWLIST.
# Weak symbols (template instances the linker merges between modules) are not part of an
# interface. A line of ALLOWLIST that starts with ! refuses the names its pattern matches, weak or
# strong, whatever the other lines allow.
#   cmake -DLIBRARY=libvoskel.so [-DALLOWLIST=file] -P CheckExports.cmake
# A Windows DLL (-DOBJDUMP=... -DCXXFILT=...) is read from its export table, every name strong.
if(DEFINED OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
  endif()
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table(\n\t\\[[^\n]*)*" table "${dump}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" names "${table}")
  list(TRANSFORM names REPLACE "^\t\\[ *[0-9]+\\] " "")
  set(symbols "")
  if(names)
    execute_process(COMMAND ${CXXFILT} -n ${names} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "c++filt failed")
    endif()
  endif()
  string(REGEX REPLACE "([^\n]+)" "0 T \\1" symbols "${symbols}")
else()
  find_program(NM nm REQUIRED)
  execute_process(COMMAND ${NM} -D -C --defined-only ${LIBRARY}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(refused "")
if(DEFINED ALLOWLIST)
  file(STRINGS ${ALLOWLIST} allowed REGEX "^[^#!]")
  file(STRINGS ${ALLOWLIST} refused REGEX "^!")
  list(TRANSFORM refused REPLACE "^!" "")
else()
  # The host finds the package by its entry points: they must be there.
  foreach(entry Initialize Finalize)
    if(NOT "\n${symbols}\n" MATCHES "\n[0-9a-fA-F]* T ${entry}\n")
      message(FATAL_ERROR "${LIBRARY} does not export its entry point ${entry}")
    endif()
  endforeach()
  set(allowed
    "^(Initialize|Finalize|VclModuleResources)$"
    "^[A-Z][a-z0-9_]*::Register\\(\\)$"
    "^Voskel::"
    "^(vtable|typeinfo|typeinfo name|VTT) for Voskel::"
    "^((vtable|typeinfo|typeinfo name|VTT) for )?([A-Za-z_]+::)?TDecimal(Field|Query|Table)(::|$)")
endif()
list(APPEND allowed
  "^(__bss_start|_edata|_end|_init|_fini)$"
  # the sanitizers' own bookkeeping symbols, present only in sanitizer builds
  "^__(odr_asan|asan|ubsan|sancov|lsan)")
set(leaks "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]* ([A-Za-z]) (.*)$")
    continue()
  endif()
  set(kind "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  set(bad FALSE)
  foreach(pattern IN LISTS refused)
    if(name MATCHES "${pattern}")
      set(bad TRUE)
    endif()
  endforeach()
  if(bad)
    string(APPEND leaks "  ${name}\n")
    continue()
  endif()
  if(kind MATCHES "^[WwVvu]$")
    continue()
  endif()
  set(ok FALSE)
  foreach(pattern IN LISTS allowed)
    if(name MATCHES "${pattern}")
      set(ok TRUE)
    endif()
  endforeach()
  if(NOT ok)
    string(APPEND leaks "  ${name}\n")
  endif()
endforeach()
if(leaks)
  message(FATAL_ERROR "${LIBRARY} exports symbols outside its interface:\n${leaks}")
endif()
message(STATUS "exports of ${LIBRARY}: only the interface")
