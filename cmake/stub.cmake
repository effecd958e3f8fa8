# zelto-stub.exe: the 32-bit GUI program the configuration block and the
# archive are appended to. Dialog code and resources come from ui/.
file(GLOB ZELTO_UI_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/ui/*.cpp ${CMAKE_SOURCE_DIR}/ui/*.rc)
add_executable(zelto-stub WIN32 ${ZELTO_UI_SOURCES})
target_include_directories(zelto-stub PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(zelto-stub PRIVATE -Wall -Wextra -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables -fno-unwind-tables -Os
    -ffunction-sections -fdata-sections)
target_link_options(zelto-stub PRIVATE -s -Wl,--gc-sections)
target_link_libraries(zelto-stub PRIVATE zelto_engine)
set_target_properties(zelto-stub PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
