# What `make package` puts in build/package for people who install without
# building: on Linux a Debian package (the program, its gzipped man page, the
# README, the copyright file and the changelog) and, from a statically linked
# build, a tarball for any other distribution; for Windows a zip of the
# program, the README and the licence in one folder.
include(GNUInstallDirs)

# The licence's copyright line, and the date of the newest changelog entry:
# the release date the man page and the tarballs carry.
file(STRINGS LICENSE TAPEMILL_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
file(STRINGS packaging/debian/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9:]+ [+-][0-9]+)$")
  message(FATAL_ERROR "packaging/debian/changelog: no date in its newest entry's trailer line")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(TAPEMILL_RELEASE_TIME "${day} ${CMAKE_MATCH_2} ${year} ${CMAKE_MATCH_4}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
set(numbers 01 02 03 04 05 06 07 08 09 10 11 12)
list(GET numbers ${month} month)
if(day LESS 10)
  set(day 0${day})
endif()
set(TAPEMILL_DATE "${year}-${month}-${day}")  # the man page's date

set(TAPEMILL_SUMMARY "convert a MIDI recorder's recordings into Standard MIDI Files")

if(WIN32)
  # Explorer's Properties show the version resource.
  enable_language(RC)
  configure_file(packaging/windows/version.rc.in version.rc @ONLY)
  target_sources(tapemill PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/version.rc)
  # Text files as Windows' own editors expect them.
  configure_file(README.md README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS tapemill RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tapemill-${PROJECT_VERSION}-windows-x86_64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  configure_file(man/tapemill.1 tapemill.1 @ONLY)
  # The machine-readable copyright file holds the licence's terms, a line
  # per line with a leading space and " ." for an empty one.
  string(REGEX REPLACE "^Copyright \\(c\\) " "" TAPEMILL_COPYRIGHT_YEARS "${TAPEMILL_COPYRIGHT}")
  file(READ LICENSE terms)
  string(REGEX REPLACE "^.*\nPermission " "Permission " terms "${terms}")
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " TAPEMILL_LICENSE_PARAGRAPHS " ${terms}")
  configure_file(packaging/debian/copyright.in copyright @ONLY)
  # Debian keeps manual pages and changelogs compressed, made reproducible by -n.
  foreach(file IN ITEMS tapemill.1 changelog)
    if(file STREQUAL "changelog")
      set(source ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
    else()
      set(source ${CMAKE_CURRENT_BINARY_DIR}/${file})
    endif()
    add_custom_command(OUTPUT ${file}.gz
                       COMMAND gzip -9 -n -c ${source} > ${file}.gz
                       DEPENDS ${source})
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS tapemill.1.gz changelog.gz)
  install(TARGETS tapemill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tapemill.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(arch arm64)
  else()
    set(arch ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps knows no cross-built program's libraries: this build
    # links the C++ runtime in and needs only the C library, whose version
    # cpack reads from the program.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${arch})
    set(CPACK_TAPEMILL_PROGRAM ${CMAKE_CURRENT_BINARY_DIR}/tapemill)
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/debian_depends.cmake)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()

  # The tarball, from a statically linked build only: its program runs on
  # any Linux of its processor.
  if(CMAKE_EXE_LINKER_FLAGS MATCHES "(^| )-static( |$)")
    set(top tapemill-${PROJECT_VERSION}-linux-${arch})
    add_custom_target(tarball
      COMMAND ${CMAKE_COMMAND} -E rm -rf tarball
      COMMAND ${CMAKE_COMMAND} -E make_directory tarball/${top} ${PROJECT_SOURCE_DIR}/build/package
      COMMAND ${CMAKE_STRIP} -o tarball/${top}/tapemill $<TARGET_FILE:tapemill>
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/tapemill.1 ${PROJECT_SOURCE_DIR}/README.md
                                       ${PROJECT_SOURCE_DIR}/LICENSE tarball/${top}
      COMMAND ${CMAKE_COMMAND} -DDIRECTORY=tarball -DFOLDER=${top} -DMTIME=${TAPEMILL_RELEASE_TIME}
                               -DOUTPUT=${PROJECT_SOURCE_DIR}/build/package/${top}.tar.gz
                               -P ${PROJECT_SOURCE_DIR}/cmake/make_tarball.cmake
      DEPENDS tapemill
      VERBATIM)
  endif()
endif()
set(CPACK_PACKAGE_NAME tapemill)
set(CPACK_PACKAGE_VENDOR "the tapemill authors")
# No mailbox of its own yet: .invalid says so (RFC 2606) where Debian needs an address.
set(CPACK_PACKAGE_CONTACT "The tapemill authors <tapemill@tapemill.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TAPEMILL_SUMMARY}")
# The extended description, in lines of at most 79 characters; the
# package's synopsis is TAPEMILL_SUMMARY.
set(CPACK_PACKAGE_DESCRIPTION "tapemill reads a MIDI recorder's recording (.REC: a 48-byte header with the
tempo and the title, then the MIDI bytes as they arrived, with timing records
counting MIDI clocks) and writes a Standard MIDI File of format 0 with one
track and 96 ticks per quarter note that every sequencer, player and MIDI
library opens: the title as the track name, a copyright line, 4/4, the tempo,
then every recorded event.
.
With /t it shows every record in hexadecimal and waits for Enter after each.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/build/package)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/build/package)
include(CPack)
