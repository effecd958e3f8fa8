# Cross-compiles the 32-bit Windows targets with mingw-w64; tests run through wine.
set(ZELTO_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
