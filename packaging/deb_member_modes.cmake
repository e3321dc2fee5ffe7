# Run by cpack after it made a package: cpack gives the three members of a Debian package (debian-binary,
# control.tar.*, data.tar.*) the mode its files had under the umask of the build. They get 100644, as
# dpkg-deb writes them, so the package is the same bytes under any umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  # "!<arch>\n", then each member: a 60-byte header (its size at 48, 10 digits; its mode at 40, 8 places)
  # and its bytes, padded to an even length.
  set(header 8)
  foreach(member RANGE 1 3)
    file(READ ${package} name OFFSET ${header} LIMIT 16)
    math(EXPR size_at "${header} + 48")
    file(READ ${package} size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${size}" size)
    if(NOT name MATCHES "^(debian-binary|control\\.tar|data\\.tar)" OR NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: member ${member} is not what a Debian package holds there")
    endif()
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none"
                            sh ${package} ${mode_at} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${package}: the mode of member ${member} could not be set")
    endif()
    math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
  endforeach()
endforeach()
