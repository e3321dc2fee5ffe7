# The release packages, named with the project's version: a Debian package of this Linux build and a zip
# of zelvora.exe, which this build cross-builds with mingw-w64 as a project of its own. Included by
# CMakeLists.txt when ZELVORA_PACKAGE is on; `cmake --workflow --preset package` builds both.
if(WIN32)
  message(FATAL_ERROR "ZELVORA_PACKAGE is for the Linux build: it cross-builds zelvora.exe for the zip itself")
endif()
find_program(ZELVORA_PANDOC pandoc)
find_program(ZELVORA_MINGW_CXX x86_64-w64-mingw32-g++-posix)
foreach(tool IN ITEMS ZELVORA_PANDOC ZELVORA_GZIP ZELVORA_MINGW_CXX)
  if(NOT ${tool})
    message(FATAL_ERROR "The packages need pandoc (the guides as HTML), gzip and mingw-w64 (zelvora.exe): "
                        "install pandoc, gzip and g++-mingw-w64-x86-64-posix")
  endif()
endforeach()

set(ZELVORA_DEBIAN_RELEASE 1)
set(ZELVORA_DEBIAN_VERSION ${PROJECT_VERSION}-${ZELVORA_DEBIAN_RELEASE})

# The latest entry of packaging/changelog is this release's; its date is the time every file of the
# packages carries, unless SOURCE_DATE_EPOCH says otherwise (as dpkg-buildpackage takes it).
file(READ ${PROJECT_SOURCE_DIR}/packaging/changelog zelvora_changelog)
string(REGEX MATCH "^zelvora \\(([^)]*)\\)" zelvora_heading "${zelvora_changelog}")
if(NOT CMAKE_MATCH_1 STREQUAL ZELVORA_DEBIAN_VERSION)
  message(FATAL_ERROR "packaging/changelog starts with version '${CMAKE_MATCH_1}', but this is "
                      "${ZELVORA_DEBIAN_VERSION}: add an entry for the release at its top")
endif()
string(REGEX MATCH "\n -- [^\n]+>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) \\+0000\n"
       zelvora_trailer "${zelvora_changelog}")
if(NOT zelvora_trailer)
  message(FATAL_ERROR "The latest entry of packaging/changelog has no trailer line with a date in UTC "
                      "(\" -- Name <address>  Sat, 12 Dec 2026 12:00:00 +0000\")")
endif()
set(day ${CMAKE_MATCH_1})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
if(month EQUAL -1)
  message(FATAL_ERROR "packaging/changelog: '${CMAKE_MATCH_2}' is no month (Jan, Feb, ... Dec)")
endif()
set(year ${CMAKE_MATCH_3})
math(EXPR clock "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
# Days since 1970-01-01 of a date of the Gregorian calendar, counted from March (so February comes last).
math(EXPR month "${month} + 1")
if(month LESS_EQUAL 2)
  math(EXPR year "${year} - 1")
  math(EXPR month "${month} + 9")
else()
  math(EXPR month "${month} - 3")
endif()
math(EXPR era "${year} / 400")
math(EXPR year_of_era "${year} - ${era} * 400")
math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR ZELVORA_CHANGELOG_EPOCH "(${era} * 146097 + ${day_of_era} - 719468) * 86400 + ${clock}")
unset(day)
unset(months)
unset(month)
unset(year)

# Debian's files: the copyright (DEP-5, with the licences in full) and the changelog, gzip -9n.
function(zelvora_debian_licence_text file out)
  file(READ ${file} text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()
file(READ ${PROJECT_SOURCE_DIR}/LICENSE zelvora_mit)
string(REGEX REPLACE "^.*\n\nPermission" "Permission" zelvora_mit "${zelvora_mit}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/mit.txt "${zelvora_mit}")
zelvora_debian_licence_text(${PROJECT_BINARY_DIR}/debian/mit.txt ZELVORA_MIT_TEXT)
file(READ ${PROJECT_SOURCE_DIR}/charset/data/ucd-9.0.0/LICENSE.txt zelvora_unicode)
string(REGEX REPLACE "^.*COPYRIGHT AND PERMISSION NOTICE\n\n[^\n]*\n[^\n]*\n\n" "" zelvora_unicode
       "${zelvora_unicode}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/unicode.txt "${zelvora_unicode}")
zelvora_debian_licence_text(${PROJECT_BINARY_DIR}/debian/unicode.txt ZELVORA_UNICODE_TEXT)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND sh -c "\"$1\" -9n <\"$2\" >\"$3\"" gzip ${ZELVORA_GZIP} ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the Debian changelog"
  VERBATIM)

# zelvora.exe, cross-built and installed stripped beside its licence into windows-stage/.
include(ExternalProject)
set(ZELVORA_WINDOWS_STAGE ${PROJECT_BINARY_DIR}/windows-stage)
ExternalProject_Add(zelvora_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  PREFIX ${PROJECT_BINARY_DIR}/windows-project
  BINARY_DIR ${PROJECT_BINARY_DIR}/windows
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
             -DCMAKE_BUILD_TYPE=Release -DZELVORA_BUILD_TESTS=OFF
  # Not into cpack's staging folder, when cpack builds the project first.
  INSTALL_COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
                  ${CMAKE_COMMAND} --install <BINARY_DIR> --prefix ${ZELVORA_WINDOWS_STAGE} --strip
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${ZELVORA_WINDOWS_STAGE}/zelvora.exe)

# The guides as single HTML pages, their pictures inside, their links to each other to the HTML pages.
set(zelvora_guides)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/guides)
foreach(language IN ITEMS hu en)
  set(guide ${PROJECT_BINARY_DIR}/guides/guide.${language}.html)
  add_custom_command(OUTPUT ${guide}
    COMMAND ${ZELVORA_PANDOC} --standalone --self-contained --shift-heading-level-by=-1
            --metadata lang=${language} --lua-filter ${PROJECT_SOURCE_DIR}/packaging/guide_links.lua
            --resource-path ${PROJECT_SOURCE_DIR}/docs --output ${guide}
            ${PROJECT_SOURCE_DIR}/docs/guide.${language}.md
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/guide.${language}.md ${PROJECT_SOURCE_DIR}/packaging/guide_links.lua
    COMMENT "Writing the ${language} guide as HTML"
    VERBATIM)
  list(APPEND zelvora_guides ${guide})
endforeach()
add_custom_target(zelvora_package_files ALL
  DEPENDS ${zelvora_guides} ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz zelvora_windows)

install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME zelvora COMPONENT debian EXCLUDE_FROM_ALL)
install(PROGRAMS ${ZELVORA_WINDOWS_STAGE}/zelvora.exe DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
install(FILES ${ZELVORA_WINDOWS_STAGE}/LICENSE.txt ${ZELVORA_WINDOWS_STAGE}/LICENSE-expat.txt
              ${ZELVORA_WINDOWS_STAGE}/LICENSE-zlib.txt ${zelvora_guides}
        DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME zelvora)
set(CPACK_PACKAGE_VENDOR "the Zelvora founders")
set(CPACK_PACKAGE_CONTACT "${ZELVORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts a monthly intra-EU trade declaration from CSV")
set(CPACK_GENERATOR DEB ZIP)
# Each package is the components listed for it in packaging/cpack_per_generator.cmake.in, as one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZELVORA_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description under the summary.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Zelvora checks a Hungarian monthly statistical declaration on intra-EU
trade in goods (forms 2010 and 2012, reference year 2021), exported from
a spreadsheet as CSV in UTF-8, Windows-1250 or ISO-8859-2, and writes the
declaration file the statistics office accepts (ISO-8859-2, CR LF line
ends, fixed section headers), or a numbered bilingual (Hungarian and
English) error report that names the line to fix.")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ZELVORA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(ZELVORA_SOURCE_DATE_EPOCH ${ZELVORA_CHANGELOG_EPOCH})
endif()
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_member_modes.cmake)
configure_file(${PROJECT_SOURCE_DIR}/packaging/cpack_per_generator.cmake.in
               ${PROJECT_BINARY_DIR}/cpack_per_generator.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_per_generator.cmake)
include(CPack)
