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

# Lines wider than this in a no-fill block (an example) would pass the 80 columns of a terminal
# once man indents them under their heading.
set(nofill_width 72)

# A command line of an example too wide for the page, broken with a shell continuation at the
# last space outside quotes that leaves it narrow enough; the rest is indented four more
# columns. Other lines (a command's output), and one with no such space, are kept whole.
function(roff_break_example out line)
  set(result "")
  string(REGEX MATCH "^ *" indent "${line}")
  string(LENGTH "${line}" length)
  if(NOT line MATCHES "^ *(\\$ )?voskel ")
    set(length 0)
  endif()
  while(length GREATER nofill_width)
    set(quote "")
    set(cut -1)
    math(EXPR last "${nofill_width} - 2")
    foreach(i RANGE 0 ${last})
      string(SUBSTRING "${line}" ${i} 1 c)
      if(quote STREQUAL "")
        if(c STREQUAL "'" OR c STREQUAL "\"")
          set(quote "${c}")
        elseif(c STREQUAL " " AND i GREATER 0)
          string(SUBSTRING "${line}" 0 ${i} head)
          if(NOT head MATCHES "^ *$")
            set(cut ${i})
          endif()
        endif()
      elseif(c STREQUAL quote)
        set(quote "")
      endif()
    endforeach()
    if(cut EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${line}" 0 ${cut} head)
    math(EXPR cut "${cut} + 1")
    string(SUBSTRING "${line}" ${cut} -1 line)
    string(APPEND result "${head} ${backslash}\n")
    set(line "${indent}    ${line}")
    string(LENGTH "${line}" length)
  endwhile()
  set(${out} "${result}${line}" PARENT_SCOPE)
endfunction()

# A help text as man page paragraphs: prose is filled, an option list ("options:" and lines
# "  -x, --name ARG  what it does") becomes tagged paragraphs, and an indented block (examples)
# is kept as laid out.
function(roff_blocks out text)
  string(ASCII 1 separator)
  string(ASCII 2 semicolon)
  string(ASCII 3 backslash)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n\n" "${separator}" text "${text}")
  string(REPLACE "${separator}" ";" blocks "${text}")
  set(result "")
  foreach(block IN LISTS blocks)
    string(REGEX REPLACE "^\n+" "" block "${block}")
    if(block STREQUAL "")
      continue()
    endif()
    string(REPLACE "\n" ";" lines "${block}")
    if(block MATCHES "^[^ \n][^\n]*:\n  -")
      list(POP_FRONT lines heading)
      roff_text(heading "${heading}")
      string(APPEND result ".PP\n${heading}\n")
      set(tag "")
      set(what "")
      list(APPEND lines "${separator}")
      foreach(line IN LISTS lines)
        if(line MATCHES "^  -" OR line STREQUAL separator)
          if(NOT tag STREQUAL "")
            roff_text(tag "${tag}")
            roff_text(what "${what}")
            string(APPEND result ".TP\n.B \"${tag}\"\n${what}\n")
          endif()
          if(line MATCHES "^  ([^ ]+( [^ ]+)*)(  +(.*))?$")
            set(tag "${CMAKE_MATCH_1}")
            set(what "${CMAKE_MATCH_4}")
          endif()
        else()
          string(STRIP "${line}" line)
          string(APPEND what " ${line}")
        endif()
      endforeach()
    elseif(block MATCHES "^ ")
      string(APPEND result ".PP\n.nf\n")
      foreach(line IN LISTS lines)
        roff_break_example(line "${line}")
        roff_text(line "${line}")
        string(APPEND result "${line}\n")
      endforeach()
      string(APPEND result ".fi\n")
    else()
      roff_text(block "${block}")
      string(APPEND result ".PP\n${block}\n")
    endif()
  endforeach()
  string(REPLACE "${semicolon}" ";" result "${result}")
  string(REPLACE "${backslash}" "\\e" result "${result}")
  set(${out} "${result}" PARENT_SCOPE)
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

# The overview without its usage line and its command list (the COMMANDS section gives both).
string(REGEX REPLACE "^usage: [^\n]*\n\n" "" description "${overview}")
string(REGEX REPLACE "\ncommands:\n(  [^\n]*\n)*" "" description "${description}")
roff_blocks(description "${description}")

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
  roff_blocks(body "${body}")
  roff_text(summary "${summary}")
  string(APPEND man ".SS \"${usage}\"\n${summary}\n${body}")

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
string(APPEND man [[.SH ENVIRONMENT
.TP
.B VOSKEL_PG_SETTINGS
A file of \fIkeyword\fR = \fIvalue\fR lines (libpq's keywords) that fills in what a
PostgreSQL name leaves out; it must be readable by its owner only when it holds a password.
.TP
.BR PGHOST ", " PGPORT ", " PGDATABASE ", " PGUSER ", " PGPASSWORD ", " PGPASSFILE ", " PGSERVICE
These and libpq's other variables are read by libpq for what the name and the settings file
leave out (see
.BR psql (1)).
The password, from here or anywhere else, never appears in a message.
.TP
.B PGCLIENTENCODING
When set, the session uses this client encoding and texts pass between the database and the
framework as they are; otherwise a UTF\-8 database is read and written in UTF\-8 and converted to
and from the framework's Windows\-1251.
.TP
.BR LC_ALL ", " LC_NUMERIC ", " LC_MONETARY ", " LC_CTYPE ", " LANG
The locale, as
.BR locale (7)
orders them: its numeric and monetary conventions give the format settings (the decimal and
thousands separators, the currency symbol, its decimals and layout), and its character set is
the one the terminal's output is converted to.
.TP
.B VOSKEL_PROGRESS_DELAY_MS
Milliseconds (0 to 60000, default 500) a read runs before the row counter shows on a
terminal's standard error.
.TP
.B VOSKEL_SIMD
\fBnone\fR turns off the SSSE3 code of the code page conversion; the portable code gives the
same results.
.SH "EXIT STATUS"
.TP
.B 0
Success.
.TP
.B 1
Failure: an error, reported as one line on standard error (output that could not be written
included); a statement's error that the database places is followed by its line and a caret.
.TP
.B 2
A usage error: an unknown command or option, a missing argument or a bad option value.
.TP
.B 3
An export (CSV, JSON, TSV, Markdown, HTML) was written with values that could not be shown (each named in a warning
on standard error), or \fBverify\fR found values that do not fit their columns.
.TP
.BR 130 ", " 143
Interrupted by Ctrl\-C (SIGINT) or SIGTERM during a database command: the running statement is
cancelled and the command says what stays done.
.SH "SEE ALSO"
.BR sqlite3 (1),
.BR psql (1)
]])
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
