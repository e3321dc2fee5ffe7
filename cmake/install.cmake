# What `cmake --install` puts where: the tool, its manual page, the README and the guides, the licence.
# Included by CMakeLists.txt. The Windows build installs zelvora.exe and the licences beside it: its own, and
# those of expat and of zlib and minizip, which the program holds when it reads workbooks.
if(WIN32)
  install(TARGETS zelvora RUNTIME DESTINATION . COMPONENT tool)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT licence)
  if(ZELVORA_WORKBOOKS AND ZELVORA_THIRD_PARTY_LIBRARIES)
    install(FILES ${PROJECT_SOURCE_DIR}/third_party/expat/COPYING DESTINATION . RENAME LICENSE-expat.txt
            COMPONENT licence)
    install(FILES ${PROJECT_SOURCE_DIR}/third_party/minizip/LICENSE DESTINATION . RENAME LICENSE-zlib.txt
            COMPONENT licence)
  endif()
  return()
endif()

# Lower case as the command is named (GNUInstallDirs would take the project's name, "Zelvora").
set(CMAKE_INSTALL_DOCDIR share/doc/zelvora CACHE PATH "Documentation of zelvora (DATAROOTDIR/doc/zelvora)")
include(GNUInstallDirs)
set(ZELVORA_FULL_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})

install(TARGETS zelvora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)

# The manual page, with the version and the documentation folder filled in, compressed as Debian installs
# manual pages (gzip -9n: no name, no time, so the same page gives the same bytes).
configure_file(${PROJECT_SOURCE_DIR}/docs/zelvora.1.in ${PROJECT_BINARY_DIR}/zelvora.1 @ONLY)
find_program(ZELVORA_GZIP gzip)
if(ZELVORA_GZIP)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/zelvora.1.gz
    COMMAND sh -c "\"$1\" -9n <\"$2\" >\"$3\"" gzip ${ZELVORA_GZIP} ${PROJECT_BINARY_DIR}/zelvora.1
            ${PROJECT_BINARY_DIR}/zelvora.1.gz
    DEPENDS ${PROJECT_BINARY_DIR}/zelvora.1
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(zelvora_manual_page ALL DEPENDS ${PROJECT_BINARY_DIR}/zelvora.1.gz)
  add_dependencies(zelvora zelvora_manual_page) # so a build of the tool alone installs too
  install(FILES ${PROJECT_BINARY_DIR}/zelvora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
else()
  install(FILES ${PROJECT_BINARY_DIR}/zelvora.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/guide.hu.md
              ${PROJECT_SOURCE_DIR}/docs/guide.en.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
# The Debian package carries the licence in its copyright file instead.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
