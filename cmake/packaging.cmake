# What `make package` puts in the packages people install without building:
# on Linux a Debian package (the program, its gzipped man page, the README),
# for Windows a zip of the program and the README. Both land in build/package.
include(GNUInstallDirs)
if(WIN32)
  install(TARGETS tapemill RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tapemill-${PROJECT_VERSION}-windows-x86_64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  install(TARGETS tapemill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian keeps manual pages compressed, made reproducible by -n.
  add_custom_command(OUTPUT tapemill.1.gz
                     COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/man/tapemill.1 > tapemill.1.gz
                     DEPENDS man/tapemill.1)
  add_custom_target(man_page ALL DEPENDS tapemill.1.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tapemill.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_PACKAGE_NAME tapemill)
set(CPACK_PACKAGE_VENDOR "The tapemill developers")
set(CPACK_PACKAGE_CONTACT "The tapemill developers <tapemill@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a MIDI recorder's recordings into Standard MIDI Files")
set(CPACK_PACKAGE_DESCRIPTION "tapemill reads a recording (.REC: a 48-byte header with tempo and title, \
then the MIDI bytes as they arrived, with timing records counting MIDI clocks) and writes a Standard \
MIDI File of format 0 with one track and 96 ticks per quarter note, holding the title, a copyright \
line, the tempo and every recorded event.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/build/package)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/build/package)
include(CPack)
