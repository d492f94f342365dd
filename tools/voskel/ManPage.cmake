# Writes the manual page (voskel.1) and the bash completion (voskel.bash) from the program's
# own help texts, so that both say what `voskel --help` and `voskel COMMAND --help` say.
#   cmake -DPROGRAM=bin/voskel -DVERSION=1.0 -DOUTPUT_DIR=dir -P ManPage.cmake
function(run_help out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${PROGRAM} ${ARGN} --help
                  OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${rc})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text for roff: backslashes escaped, a line starting with '.' or ''' kept as text, and
# hyphens as minus signs, so that options copy and search as typed.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_help(overview)
string(REGEX MATCH "\ncommands:\n((  [^\n]*\n)*)" _ "${overview}")
string(REGEX MATCHALL "\n  [a-z]+ [^\n]*" lines "\n${CMAKE_MATCH_1}")
set(commands "")
set(summaries "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^\n  ([a-z]+) +(.*)$" _ "${line}")
  list(APPEND commands "${CMAKE_MATCH_1}")
  list(APPEND summaries "${CMAKE_MATCH_2}")
endforeach()
if(NOT commands)
  message(FATAL_ERROR "no commands in the output of ${PROGRAM} --help")
endif()

# The overview's blocks: the usage line, paragraphs, the command list (which the COMMANDS
# section gives in full) and the option list (kept as laid out).
string(ASCII 1 separator)
string(REPLACE ";" "\\;" blocks "${overview}")
string(REPLACE "\n\n" "${separator}" blocks "${blocks}")
string(REPLACE "${separator}" ";" blocks "${blocks}")
set(description "")
foreach(block IN LISTS blocks)
  if(block MATCHES "^(usage|commands):")
    continue()
  endif()
  roff_text(text "${block}")
  if(block MATCHES "^options:")
    string(APPEND description ".PP\n.nf\n${text}\n.fi\n")
  else()
    string(STRIP "${text}" text)
    string(APPEND description ".PP\n${text}\n")
  endif()
endforeach()

set(man ".TH VOSKEL 1 \"\" \"voskel ${VERSION}\" \"User Commands\"
.SH NAME
voskel \\- Voskel's command\\-line host: exact money arithmetic, queries, tables and forms
.SH SYNOPSIS
.B voskel
.I COMMAND
.RI [ arguments ]
.RI [ options ]
.br
.B voskel
.RB [ \\-h | \\-\\-help | \\-V | \\-\\-version ]
.SH DESCRIPTION
${description}.SH COMMANDS
")
set(completion_cases "")
set(index 0)
foreach(command IN LISTS commands)
  list(GET summaries ${index} summary)
  math(EXPR index "${index} + 1")
  run_help(help ${command})
  string(REGEX MATCH "^usage: ([^\n]*)" _ "${help}")
  roff_text(usage "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^usage: [^\n]*\n\n[^\n]*\n\n?" "" body "${help}")
  roff_text(body "${body}")
  roff_text(summary "${summary}")
  string(APPEND man ".SS \"${usage}\"\n${summary}\n.PP\n.nf\n${body}.fi\n")

  string(REGEX MATCHALL "\n  (-[a-zA-Z], )?--[a-z-]+" found "\n${help}")
  set(options "")
  foreach(o IN LISTS found)
    string(REGEX REPLACE "^\n  " "" o "${o}")
    string(REPLACE ", " ";" o "${o}")
    list(APPEND options ${o})
  endforeach()
  string(REPLACE ";" " " options "${options}")
  string(APPEND completion_cases "    ${command}) options=\"${options}\" ;;\n")
endforeach()
string(APPEND man ".SH \"SEE ALSO\"\n.BR sqlite3 (1),\n.BR psql (1)\n")
file(WRITE ${OUTPUT_DIR}/voskel.1 "${man}")

string(REPLACE ";" " " command_words "${commands}")
file(WRITE ${OUTPUT_DIR}/voskel.bash "# bash completion for voskel, generated from its help texts.
_voskel() {
  local cur=\${COMP_WORDS[COMP_CWORD]}
  if [[ \$COMP_CWORD -eq 1 ]]; then
    COMPREPLY=(\$(compgen -W \"${command_words} help --help --version -h -V\" -- \"\$cur\"))
    return
  fi
  local options=\"\"
  case \${COMP_WORDS[1]} in
${completion_cases}    help) COMPREPLY=(\$(compgen -W \"${command_words}\" -- \"\$cur\")); return ;;
  esac
  if [[ \$cur == -* ]]; then
    COMPREPLY=(\$(compgen -W \"\$options\" -- \"\$cur\"))
  else
    COMPREPLY=()
  fi
}
complete -o default -o bashdefault -F _voskel voskel
")
