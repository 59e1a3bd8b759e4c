# Read by cpack: the cross-built program's dependency on the C library, from
# the newest symbol version it needs, which is what dpkg-shlibdeps finds for
# a program built for this machine.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_TAPEMILL_PROGRAM)
  execute_process(COMMAND readelf -V ${CPACK_TAPEMILL_PROGRAM} OUTPUT_VARIABLE needs COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "GLIBC_[0-9.]+" needs "${needs}")
  set(newest 2.17)
  foreach(need IN LISTS needs)
    string(REPLACE "GLIBC_" "" need "${need}")
    if(need VERSION_GREATER newest)
      set(newest ${need})
    endif()
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
endif()
