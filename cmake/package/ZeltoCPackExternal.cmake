# CPack External generator script: packs the staged install tree into one
# distributed executable, <package file name>.exe, with zelto-pack. Set up
# by find_package(Zelto) (see ZeltoConfig.cmake); reads CPACK_ZELTO_PROJECT
# (a project file) and CPACK_ZELTO_ARGS (further options) when set.
if(NOT CPACK_EXTERNAL_ENABLE_STAGING)
    message(FATAL_ERROR "Zelto: set CPACK_EXTERNAL_ENABLE_STAGING ON, so that there is a tree to pack")
endif()
if(NOT CPACK_ZELTO_PACK_EXECUTABLE)
    message(FATAL_ERROR "Zelto: CPACK_ZELTO_PACK_EXECUTABLE is not set; call find_package(Zelto) before include(CPack)")
endif()

# The staged tree, below the packaging prefix when there is one.
set(_zelto_tree "${CPACK_TEMPORARY_DIRECTORY}")
if(CPACK_PACKAGING_INSTALL_PREFIX AND IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
    set(_zelto_tree "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
endif()
set(_zelto_output "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.exe")
set(_zelto_command "${CPACK_ZELTO_PACK_EXECUTABLE}")
if(CPACK_ZELTO_PROJECT)
    list(APPEND _zelto_command --project "${CPACK_ZELTO_PROJECT}")
endif()
execute_process(COMMAND ${_zelto_command} ${CPACK_ZELTO_ARGS} "${_zelto_tree}" -o "${_zelto_output}"
                RESULT_VARIABLE _zelto_result)
if(NOT _zelto_result EQUAL 0)
    message(FATAL_ERROR "Zelto: zelto-pack failed (exit code ${_zelto_result})")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${_zelto_output}")
