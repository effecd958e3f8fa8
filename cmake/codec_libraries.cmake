# The codec libraries the host tools compress with: zelto::libdeflate,
# zelto::liblzma and zelto::libbz2.
#
# Natively they are Debian's -dev packages. Debian ships no Windows build of
# them, so a Windows tree compiles each from Debian's source package of the
# same version (fetched into build/codec-sources by scripts/setup) as a
# static library, one way for all three: the library's own list of sources
# compiled with this tree's toolchain. Both hosts then run the same codec
# code and give the same bytes.

set(ZELTO_CODEC_SOURCES "${CMAKE_SOURCE_DIR}/build/codec-sources" CACHE PATH
    "Where Debian's source packages of libdeflate, xz-utils and bzip2 are unpacked (scripts/setup)")

if(NOT CMAKE_CROSSCOMPILING)
    find_package(PkgConfig REQUIRED)
    foreach(library libdeflate liblzma bzip2)
        pkg_check_modules(ZELTO_PC_${library} IMPORTED_TARGET ${library})
    endforeach()
    if(TARGET PkgConfig::ZELTO_PC_libdeflate)
        add_library(zelto::libdeflate ALIAS PkgConfig::ZELTO_PC_libdeflate)
    endif()
    if(TARGET PkgConfig::ZELTO_PC_liblzma)
        add_library(zelto::liblzma ALIAS PkgConfig::ZELTO_PC_liblzma)
    endif()
    # libbz2-dev has no pkg-config file in bookworm; the library and header do.
    if(TARGET PkgConfig::ZELTO_PC_bzip2)
        add_library(zelto::libbz2 ALIAS PkgConfig::ZELTO_PC_bzip2)
    else()
        find_package(BZip2)
        if(TARGET BZip2::BZip2)
            add_library(zelto::libbz2 ALIAS BZip2::BZip2)
        endif()
    endif()
    return()
endif()

# The unpacked source folder of one package (name-version), or a stop that
# says how to get it.
function(zelto_codec_source_dir package out)
    file(GLOB found LIST_DIRECTORIES true "${ZELTO_CODEC_SOURCES}/${package}-[0-9]*")
    list(FILTER found EXCLUDE REGEX "\\.(tar|dsc|debian)")
    if(NOT found)
        message(FATAL_ERROR "${package} source missing in ${ZELTO_CODEC_SOURCES}: run scripts/setup "
                            "(it fetches Debian's source packages with apt-get source)")
    endif()
    list(GET found 0 dir)
    set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# zelto_codec_library(NAME DIR dir SOURCES... [PUBLIC_INCLUDE dir] [INCLUDES...] [DEFINES...]
#                     [PUBLIC_DEFINES...])
# Paths are relative to DIR; the public header lies in PUBLIC_INCLUDE (DIR
# itself when not given).
# A static library from a package's own sources, built quietly: its
# warnings are its maintainers', not ours.
function(zelto_codec_library name)
    cmake_parse_arguments(CODEC "" "DIR;PUBLIC_INCLUDE" "SOURCES;INCLUDES;DEFINES;PUBLIC_DEFINES" ${ARGN})
    list(TRANSFORM CODEC_SOURCES PREPEND "${CODEC_DIR}/")
    list(TRANSFORM CODEC_INCLUDES PREPEND "${CODEC_DIR}/")
    add_library(zelto_codec_${name} STATIC EXCLUDE_FROM_ALL ${CODEC_SOURCES})
    target_include_directories(zelto_codec_${name} SYSTEM PUBLIC "${CODEC_DIR}/${CODEC_PUBLIC_INCLUDE}")
    target_include_directories(zelto_codec_${name} PRIVATE ${CODEC_INCLUDES})
    target_compile_definitions(zelto_codec_${name} PRIVATE ${CODEC_DEFINES} PUBLIC ${CODEC_PUBLIC_DEFINES})
    target_compile_options(zelto_codec_${name} PRIVATE -w -O2)
    add_library(zelto::${name} ALIAS zelto_codec_${name})
endfunction()

# libdeflate: everything in lib/ and the x86 CPU probe (its Makefile's list).
zelto_codec_source_dir(libdeflate LIBDEFLATE_DIR)
file(GLOB LIBDEFLATE_SOURCES RELATIVE "${LIBDEFLATE_DIR}" "${LIBDEFLATE_DIR}/lib/*.c")
zelto_codec_library(libdeflate DIR "${LIBDEFLATE_DIR}" SOURCES ${LIBDEFLATE_SOURCES} lib/x86/cpu_features.c)

# liblzma: the sources xz-utils' own CMakeLists.txt names for its library
# target, read from that file; the features as its CMake build sets them.
zelto_codec_source_dir(xz-utils XZ_DIR)
file(READ "${XZ_DIR}/CMakeLists.txt" XZ_BUILD)
string(REGEX MATCH "add_library\\(liblzma[^)]*\\)" XZ_LIBRARY_BLOCK "${XZ_BUILD}")
string(REGEX MATCHALL "src/[A-Za-z0-9_/]+\\.c" XZ_SOURCES "${XZ_LIBRARY_BLOCK}")
if(NOT XZ_SOURCES)
    message(FATAL_ERROR "no liblzma sources listed in ${XZ_DIR}/CMakeLists.txt")
endif()
set(XZ_FEATURES HAVE_CHECK_CRC32 HAVE_CHECK_CRC64 HAVE_CHECK_SHA256 HAVE_DECODERS HAVE_ENCODERS
    HAVE_MF_BT2 HAVE_MF_BT3 HAVE_MF_BT4 HAVE_MF_HC3 HAVE_MF_HC4 HAVE_LZIP_DECODER
    HAVE_STDBOOL_H HAVE__BOOL HAVE_STDINT_H HAVE_INTTYPES_H NDEBUG TUKLIB_SYMBOL_PREFIX=lzma_
    MYTHREAD_VISTA)
foreach(filter ARM ARMTHUMB ARM64 DELTA IA64 LZMA1 LZMA2 POWERPC SPARC X86)
    list(APPEND XZ_FEATURES HAVE_DECODER_${filter} HAVE_ENCODER_${filter})
endforeach()
zelto_codec_library(liblzma DIR "${XZ_DIR}" SOURCES ${XZ_SOURCES} PUBLIC_INCLUDE src/liblzma/api
    INCLUDES src/liblzma/api src/liblzma/common src/liblzma/check src/liblzma/lz src/liblzma/rangecoder
             src/liblzma/lzma src/liblzma/delta src/liblzma/simple src/common
    DEFINES ${XZ_FEATURES} PUBLIC_DEFINES LZMA_API_STATIC)

# libbz2: the library's objects of bzip2's Makefile. bzlib.h includes
# <windows.h> on Windows; keep that header's macros out of our names.
zelto_codec_source_dir(bzip2 BZIP2_DIR)
zelto_codec_library(libbz2 DIR "${BZIP2_DIR}"
    SOURCES blocksort.c huffman.c crctable.c randtable.c compress.c decompress.c bzlib.c
    PUBLIC_DEFINES WIN32_LEAN_AND_MEAN NOMINMAX)
