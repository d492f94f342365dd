# Checks the manual page and the bash completion that ManPage.cmake wrote: the page renders
# without a warning (groff -ww, man -l) and within 80 columns, and has a section for every
# command `voskel --help` lists, and the completion offers every command and each command's
# options.
#   cmake -DPROGRAM=bin/voskel -DMANUAL=voskel.1 -DCOMPLETION=voskel.bash -P CheckDocs.cmake
cmake_policy(SET CMP0057 NEW)

# Fails unless the command ran cleanly: exit status 0 and nothing on stderr.
function(run_clean out what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${what}: exit ${rc}: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_clean(_ "groff -ww" groff -man -Tutf8 -ww -z ${MANUAL})
run_clean(_ "man -l" ${CMAKE_COMMAND} -E env MANPAGER=cat MANWIDTH=80 LC_ALL=C.UTF-8 man -l
          ${MANUAL})
# Rendered for an 80-column terminal, no line is wider (in ASCII, so that bytes are columns).
run_clean(rendered "man -l" ${CMAKE_COMMAND} -E env MANPAGER=cat MANWIDTH=80 LC_ALL=C man -l
          ${MANUAL})
# Neither a ';' nor a '\' (a shell continuation) may reach the list.
string(REGEX REPLACE "[;\\]" "," rendered "${rendered}")
string(REPLACE "\n" ";" rendered "${rendered}")
set(wide "")
foreach(line IN LISTS rendered)
  string(LENGTH "${line}" columns)
  if(columns GREATER 80)
    string(APPEND wide "\n${line}")
  endif()
endforeach()
if(NOT wide STREQUAL "")
  message(FATAL_ERROR "the manual page has lines wider than 80 columns:${wide}")
endif()
file(READ ${MANUAL} manual)

run_clean(overview "voskel --help" ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${PROGRAM} --help)
string(REGEX MATCH "\ncommands:\n((  [^\n]*\n)*)" _ "${overview}")
string(REGEX MATCHALL "\n  [a-z]+ " lines "\n${CMAKE_MATCH_1}")
if(NOT lines)
  message(FATAL_ERROR "no commands in the output of ${PROGRAM} --help")
endif()

# What the completion offers for the words given, the last being completed.
function(complete out)
  string(REPLACE ";" " " words "${ARGN}")
  list(LENGTH ARGN n)
  math(EXPR cword "${n} - 1")
  # Lines, not ';', between the commands: the arguments pass through a CMake list.
  run_clean(offered "completing '${words}'" bash -c "source '${COMPLETION}'
COMP_WORDS=(${words})
COMP_CWORD=${cword}
_voskel
printf '%s\\n' \"\${COMPREPLY[@]}\"")
  string(REPLACE "\n" ";" offered "${offered}")
  set(${out} "${offered}" PARENT_SCOPE)
endfunction()

complete(commands voskel "''")
foreach(line IN LISTS lines)
  string(STRIP "${line}" command)
  if(NOT command IN_LIST commands)
    message(FATAL_ERROR "the completion does not offer the command ${command}")
  endif()
  string(FIND "${manual}" ".SS \"voskel ${command}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page has no section for ${command}")
  endif()
  run_clean(help "voskel ${command} --help" ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${PROGRAM}
            ${command} --help)
  string(REGEX MATCHALL "\n  (-[a-zA-Z], )?--[a-z-]+" options "\n${help}")
  complete(offered voskel ${command} --)
  foreach(option IN LISTS options)
    string(REGEX REPLACE "^.*(--[a-z-]+)$" "\\1" option "${option}")
    if(NOT option IN_LIST offered)
      message(FATAL_ERROR "completing '${command} --' does not offer ${option}")
    endif()
  endforeach()
endforeach()
