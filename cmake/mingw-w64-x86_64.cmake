# Cross build for Windows x86_64 with Debian's MinGW-w64 (cmake/mingw-w64.cmake).
set(BRELINDE_WIN_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
