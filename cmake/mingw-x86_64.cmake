# Cross-compiles the 64-bit Windows host tools (zelto-pack.exe, zelto-unpack.exe)
# with mingw-w64; they run through wine here.
set(ZELTO_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
