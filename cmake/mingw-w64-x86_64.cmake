# Cross-building the Windows program with Debian's mingw-w64 (the posix thread
# model, which GoogleTest needs), statically linked so that the .exe needs no
# DLL beside it. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Debian's wine64 package keeps its programs outside PATH. The only place
# that names them: the tests, the Makefile and the package check take them
# from here (the cache, or the tests' environment).
find_program(TAPEMILL_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
get_filename_component(wine_folder "${TAPEMILL_WINE}" DIRECTORY)
find_program(TAPEMILL_WINESERVER NAMES wineserver64 PATHS "${wine_folder}" NO_DEFAULT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAPEMILL_WINE})
