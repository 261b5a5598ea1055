# Cross build for Windows i686 with Debian's MinGW-w64 (cmake/mingw-w64.cmake).
set(BRELINDE_WIN_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
