# Third-party code from Debian's source packages, unpacked by scripts/fetch-deps.sh into DEPS_DIR.
# Built as static libraries with the cross compiler; its own warnings are not ours to fix.
set(DEPS_DIR "${CMAKE_SOURCE_DIR}/.deps" CACHE PATH "unpacked third-party sources")
if(NOT EXISTS "${DEPS_DIR}/tinyxml/tinyxml.h" OR NOT EXISTS "${DEPS_DIR}/7zip/CPP/7zip/Archive/7z/7zHandler.cpp")
  message(FATAL_ERROR "third-party sources missing in ${DEPS_DIR}: run scripts/fetch-deps.sh ${DEPS_DIR}")
endif()

# The installer's libraries go through norvane_library; the packer (the host build) links the same
# sources as plain Linux libraries: it reads setup.xml and test-decodes packets like the installer.
function(_norvane_third_party name)
  if(INSTALLER_KIND STREQUAL "host")
    cmake_parse_arguments(L "" "" "SYSTEM_INCLUDE;DEFINE;LINK;OPTIONS;PCH;HOST_SOURCES" ${ARGN})
    add_library(${name} STATIC ${L_UNPARSED_ARGUMENTS} ${L_HOST_SOURCES})
    target_include_directories(${name} SYSTEM PUBLIC ${L_SYSTEM_INCLUDE})
    target_compile_definitions(${name} PUBLIC ${L_DEFINE} _FILE_OFFSET_BITS=64)
    target_compile_options(${name} PRIVATE ${L_OPTIONS})
    find_package(Threads REQUIRED)
    target_link_libraries(${name} PUBLIC Threads::Threads)
  else()
    cmake_parse_arguments(L "" "" "HOST_SOURCES" ${ARGN})
    norvane_library(${name} ${L_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# TinyXML with its own small string class instead of the standard library's: Debian's patch forces
# the standard-library mode, whose stream operators pull the whole iostream and locale machinery
# (about 850 KiB) into every installer. We read documents from memory and need none of it. The sources
# are copied with that one forced definition taken out (Debian's other patches stay); the copy sits
# beside its .cpp files because those include "tinyxml.h" from their own folder.
set(_tx_src "${DEPS_DIR}/tinyxml")
set(_tx "${CMAKE_BINARY_DIR}/tinyxml-own-string")
file(MAKE_DIRECTORY "${_tx}")
foreach(_f tinyxml.cpp tinystr.cpp tinyxmlerror.cpp tinyxmlparser.cpp tinystr.h)
  configure_file("${_tx_src}/${_f}" "${_tx}/${_f}" COPYONLY)
endforeach()
file(READ "${_tx_src}/tinyxml.h" _tx_header)
string(REGEX REPLACE "#ifndef TIXML_USE_STL[ \t\r\n]+#define TIXML_USE_STL[ \t\r\n]+#endif" ""
  _tx_header "${_tx_header}")
if(_tx_header MATCHES "#define TIXML_USE_STL")
  message(FATAL_ERROR "${_tx_src}/tinyxml.h still forces TIXML_USE_STL: see cmake/ThirdParty.cmake")
endif()
# Written beside and copied only when it changed, so that a new configure does not rebuild everything.
file(WRITE "${_tx}/tinyxml.h.new" "${_tx_header}")
configure_file("${_tx}/tinyxml.h.new" "${_tx}/tinyxml.h" COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_tx_src}/tinyxml.h")
_norvane_third_party(tinyxml ${_tx}/tinyxml.cpp ${_tx}/tinystr.cpp ${_tx}/tinyxmlerror.cpp ${_tx}/tinyxmlparser.cpp
  SYSTEM_INCLUDE ${_tx} OPTIONS -w ${NORVANE_NO_IOSTREAM})

# The extract-only 7z reader: the files of 7-Zip's own extract-only 7z bundle that reading the
# methods of cmake/sevenzip_glue.cpp needs, without its DLL entry points and codec registration files
# (our glue file defines the interface GUIDs and registers those decoders instead). The installer and
# the packer (a Linux tool, which test-decodes every packet with the installer's decoders) build the
# same list.
set(_sz "${DEPS_DIR}/7zip")
set(_sz_cpp
  Common/IntToString Common/NewHandler Common/MyString Common/StringConvert
  Common/StringToInt Common/MyVector Common/Wildcard
  Windows/PropVariant Windows/Synchronization Windows/System
  7zip/Common/CreateCoder 7zip/Common/CWrappers 7zip/Common/InBuffer 7zip/Common/FilterCoder
  7zip/Common/LimitedStreams 7zip/Common/MethodId 7zip/Common/MethodProps
  7zip/Common/OutBuffer 7zip/Common/ProgressUtils 7zip/Common/PropId 7zip/Common/StreamBinder
  7zip/Common/StreamObjects 7zip/Common/StreamUtils 7zip/Common/VirtThread
  7zip/Archive/Common/CoderMixer2 7zip/Archive/Common/HandlerOut 7zip/Archive/Common/ItemNameUtils
  7zip/Archive/Common/OutStreamWithCRC 7zip/Archive/Common/ParseProperties
  7zip/Archive/7z/7zCompressionMode 7zip/Archive/7z/7zDecode 7zip/Archive/7z/7zExtract
  7zip/Archive/7z/7zHandler 7zip/Archive/7z/7zHeader 7zip/Archive/7z/7zIn 7zip/Archive/7z/7zProperties
  7zip/Compress/Bcj2Coder 7zip/Compress/BcjCoder 7zip/Compress/BitlDecoder 7zip/Compress/BranchMisc
  7zip/Compress/BZip2Crc 7zip/Compress/BZip2Decoder 7zip/Compress/CopyCoder 7zip/Compress/DeflateDecoder 7zip/Compress/LzOutWindow
  7zip/Compress/Lzma2Decoder 7zip/Compress/LzmaDecoder 7zip/Compress/PpmdDecoder)
set(_sz_c 7zStream Alloc Bcj2 Bra Bra86 BraIA64 CpuArch Delta Lzma2Dec Lzma2DecMt LzmaDec MtDec Ppmd7
  Ppmd7Dec Threads 7zCrc 7zCrcOpt)
set(_sz_src "${CMAKE_SOURCE_DIR}/cmake/sevenzip_glue.cpp")
foreach(f ${_sz_cpp})
  list(APPEND _sz_src "${_sz}/CPP/${f}.cpp")
endforeach()
foreach(f ${_sz_c})
  list(APPEND _sz_src "${_sz}/C/${f}.c")
endforeach()
# Every C++ file of 7-Zip starts with its folder's StdAfx.h, which all include the same common header
# (and share one include guard): that one is precompiled.
# On Linux, 7-Zip's own stand-ins for the COM string and variant functions and its UTF-8 conversion
# come along.
_norvane_third_party(sevenzip ${_sz_src} SYSTEM_INCLUDE ${_sz}/CPP ${_sz}/C DEFINE Z7_EXTRACT_ONLY Z7_NO_CRYPTO
  LINK oleaut32 uuid ole32 OPTIONS -w -O2 -fno-partial-inlining PCH "$<$<COMPILE_LANGUAGE:CXX>:${_sz}/CPP/Common/StdAfx.h>"
  HOST_SOURCES "${_sz}/CPP/Common/MyWindows.cpp" "${_sz}/CPP/Common/UTFConvert.cpp")
