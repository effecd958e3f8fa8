# find_package(Zelto): the Zelto SFX tools for a CMake build.
#
#   zelto_add_sfx(<target> FOLDER <dir> [NAME <file.exe>] [PROJECT <file.ini>]
#                 [ARGS <zelto-pack options>...] [DEPENDS <targets or files>...])
#
# adds the target <target>, built with ALL, that packs <dir> (relative to the
# current source folder) into <file.exe> (default <target>.exe, relative to
# the current binary folder) with zelto-pack, taking the options of the
# project file <file.ini> when given; ARGS come after it on the command line
# and override it. The pack is redone when a file of <dir> as it was at
# configure time, the project file or a DEPENDS changes.
#
# For CPack's External generator, which packs the staged install tree into
# one distributed executable:
#
#   set(CPACK_GENERATOR External)
#   set(CPACK_EXTERNAL_PACKAGE_SCRIPT "${ZELTO_CPACK_EXTERNAL_SCRIPT}")
#   set(CPACK_EXTERNAL_ENABLE_STAGING ON)
#   set(CPACK_ZELTO_PROJECT "${CMAKE_CURRENT_SOURCE_DIR}/setup.ini")  # optional
#   set(CPACK_ZELTO_ARGS --unattended)                                 # optional
#   include(CPack)
#
# Also set: ZELTO_PACK_EXECUTABLE, ZELTO_UNPACK_EXECUTABLE, ZELTO_STUB and
# the imported targets Zelto::zelto-pack and Zelto::zelto-unpack. Found
# relative to this file, so an unpacked release works wherever it lies.
cmake_minimum_required(VERSION 3.20)

get_filename_component(_zelto_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
find_program(ZELTO_PACK_EXECUTABLE NAMES zelto-pack PATHS "${_zelto_prefix}/bin" NO_DEFAULT_PATH)
find_program(ZELTO_UNPACK_EXECUTABLE NAMES zelto-unpack PATHS "${_zelto_prefix}/bin" NO_DEFAULT_PATH)
set(ZELTO_STUB "${_zelto_prefix}/share/zelto/zelto-stub.exe")
set(ZELTO_CPACK_EXTERNAL_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ZeltoCPackExternal.cmake")

if(NOT ZELTO_PACK_EXECUTABLE OR NOT EXISTS "${ZELTO_STUB}")
    set(Zelto_FOUND FALSE)
    set(Zelto_NOT_FOUND_MESSAGE "zelto-pack or the stub is missing below ${_zelto_prefix}")
    return()
endif()

if(NOT TARGET Zelto::zelto-pack)
    add_executable(Zelto::zelto-pack IMPORTED)
    set_target_properties(Zelto::zelto-pack PROPERTIES IMPORTED_LOCATION "${ZELTO_PACK_EXECUTABLE}")
endif()
if(ZELTO_UNPACK_EXECUTABLE AND NOT TARGET Zelto::zelto-unpack)
    add_executable(Zelto::zelto-unpack IMPORTED)
    set_target_properties(Zelto::zelto-unpack PROPERTIES IMPORTED_LOCATION "${ZELTO_UNPACK_EXECUTABLE}")
endif()
# What the External generator's script runs (CPack passes on CPACK_* only).
if(NOT DEFINED CPACK_ZELTO_PACK_EXECUTABLE)
    set(CPACK_ZELTO_PACK_EXECUTABLE "${ZELTO_PACK_EXECUTABLE}")
endif()

function(zelto_add_sfx target)
    cmake_parse_arguments(PARSE_ARGV 1 ZELTO "" "NAME;FOLDER;PROJECT" "ARGS;DEPENDS")
    if(ZELTO_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "zelto_add_sfx: unknown arguments ${ZELTO_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ZELTO_FOLDER)
        message(FATAL_ERROR "zelto_add_sfx(${target}): FOLDER is required")
    endif()
    if(NOT ZELTO_NAME)
        set(ZELTO_NAME "${target}.exe")
    endif()
    get_filename_component(folder "${ZELTO_FOLDER}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(output "${ZELTO_NAME}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    set(command "$<TARGET_FILE:Zelto::zelto-pack>")
    set(depends ${ZELTO_DEPENDS})
    if(ZELTO_PROJECT)
        get_filename_component(project "${ZELTO_PROJECT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND command --project "${project}")
        list(APPEND depends "${project}")
    endif()
    file(GLOB_RECURSE folder_files CONFIGURE_DEPENDS "${folder}/*")
    add_custom_command(OUTPUT "${output}"
        COMMAND ${command} ${ZELTO_ARGS} "${folder}" -o "${output}"
        DEPENDS ${depends} ${folder_files}
        COMMENT "Packing ${ZELTO_FOLDER} into ${ZELTO_NAME}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${output}")
    set_target_properties(${target} PROPERTIES ZELTO_OUTPUT "${output}")
endfunction()
