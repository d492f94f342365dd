# Run by CPack after it built the Debian packages: finishes each as Debian's own tools would.
# The binaries lose their .comment sections (dh_strip's --remove-section=.comment), a package with
# shared libraries gets a symbols file from dpkg-gensymbols, and the ldconfig-only postinst and
# postrm CPack writes are dropped: the ldconfig trigger does their work, and a package with a postrm
# stays in dpkg's config-files state after `dpkg -r`.
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _deb MATCHES "\\.deb$")
    continue()
  endif()
  set(_dir ${_deb}.d)
  file(REMOVE_RECURSE ${_dir})
  execute_process(COMMAND dpkg-deb -R ${_deb} ${_dir} COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE ${_dir} ${_dir}/*)
  list(FILTER _files EXCLUDE REGEX "^DEBIAN/")
  list(SORT _files)
  set(_md5sums "")
  foreach(_f IN LISTS _files)
    if(IS_SYMLINK ${_dir}/${_f})
      continue()
    endif()
    file(READ ${_dir}/${_f} _magic LIMIT 4 HEX)
    if(_magic STREQUAL "7f454c46")
      execute_process(COMMAND ${CPACK_VOSKEL_OBJCOPY} --remove-section=.comment ${_dir}/${_f}
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(MD5 ${_dir}/${_f} _sum)
    string(APPEND _md5sums "${_sum}  ${_f}\n")
  endforeach()
  file(WRITE ${_dir}/DEBIAN/md5sums "${_md5sums}")

  foreach(_script postinst postrm)
    if(EXISTS ${_dir}/DEBIAN/${_script})
      file(STRINGS ${_dir}/DEBIAN/${_script} _commands REGEX "^[ \t]*[^ \t#]")
      list(FILTER _commands EXCLUDE REGEX "^[ \t]*(set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi)[ \t]*$")
      if(_commands)
        message(FATAL_ERROR "${_deb}: ${_script} does more than call ldconfig: ${_commands}")
      endif()
      file(REMOVE ${_dir}/DEBIAN/${_script})
    endif()
  endforeach()

  if(EXISTS ${_dir}/DEBIAN/shlibs)
    file(STRINGS ${_dir}/DEBIAN/control _package REGEX "^Package: ")
    string(REGEX REPLACE "^Package: " "" _package "${_package}")
    execute_process(COMMAND dpkg-gensymbols -q -p${_package} -P${_dir} -v${CPACK_PACKAGE_VERSION}
                            -O${_dir}/DEBIAN/symbols COMMAND_ERROR_IS_FATAL ANY)
    # Each library's entry names the package whose headers a build against it uses.
    file(READ ${_dir}/DEBIAN/symbols _symbols)
    string(REGEX REPLACE "(^|\n)([^ \n][^\n]* #MINVER#)\n"
           "\\1\\2\n* Build-Depends-Package: ${CPACK_DEBIAN_DEV_PACKAGE_NAME}\n" _symbols "${_symbols}")
    file(WRITE ${_dir}/DEBIAN/symbols "${_symbols}")
  endif()

  execute_process(COMMAND dpkg-deb --root-owner-group --build ${_dir} ${_deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${_dir})
endforeach()
