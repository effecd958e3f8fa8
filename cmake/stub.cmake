# zelto-stub.exe: the 32-bit GUI program the configuration block and the
# archive are appended to. Dialog code and resources come from ui/.
file(GLOB ZELTO_UI_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/ui/*.cpp ${CMAKE_SOURCE_DIR}/ui/*.rc)
add_executable(zelto-stub WIN32 ${ZELTO_UI_SOURCES})
# windres reads the icons and the manifest; a new icon must rebuild the resources.
file(GLOB ZELTO_UI_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/ui/icons/*.ico ${CMAKE_SOURCE_DIR}/ui/*.manifest)
set_source_files_properties(${CMAKE_SOURCE_DIR}/ui/zelto.rc PROPERTIES
    OBJECT_DEPENDS "${ZELTO_UI_RESOURCE_FILES}")
target_include_directories(zelto-stub PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(zelto-stub PRIVATE -Os)
# The map file shows what takes the space (scripts/stub-size sums it).
# The stub has its own process entry (ui/stub_entry.cpp) instead of the C
# runtime's start-up files.
# No C runtime and no import library but kernel32's: the C functions come
# from ui/c_library_win32.cpp and the other system libraries are loaded on
# first use (ui/system_libraries_win32.cpp), so a call of anything else is
# a link error rather than a new import. libgcc gives the stack probe.
target_link_options(zelto-stub PRIVATE -s -Wl,--gc-sections -nostartfiles -nodefaultlibs -Wl,-e,_ZeltoStubStart@0
    -Wl,-Map=${CMAKE_BINARY_DIR}/zelto-stub.map)
set_target_properties(zelto-stub PROPERTIES ZELTO_KERNEL32_ONLY ON)
target_link_libraries(zelto-stub PRIVATE zelto_stub_flags zelto_engine kernel32 gcc)
# Without the compiler's own knowledge of these functions, which would turn
# their loops back into calls of themselves.
set_source_files_properties(${CMAKE_SOURCE_DIR}/ui/c_library_win32.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns")
# The dialog code is small rather than fast: its calls push their arguments,
# which takes a fifth less code than storing them into a frame reserved for
# them. GCC does so only without the stack probe that a frame of 4000 bytes
# or more needs, so these files keep every frame below that, which the build
# checks; the folder browser holds a path in three forms of 1088 and more
# bytes each in one frame and keeps the probe.
set(ZELTO_UI_LARGE_FRAMES ${CMAKE_SOURCE_DIR}/ui/folder_browser.cpp)
foreach(source ${ZELTO_UI_SOURCES})
    if(source MATCHES "\\.cpp$" AND NOT source IN_LIST ZELTO_UI_LARGE_FRAMES)
        set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS
            -mno-accumulate-outgoing-args -mno-stack-arg-probe -Werror=frame-larger-than=3900)
    endif()
endforeach()
set_target_properties(zelto-stub PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
