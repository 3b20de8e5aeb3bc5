# Static libraries are compiled once, by the ship build (win32 thread model); the test build links
# the very same archives instead of compiling the sources a second time with the posix thread model.
# That is sound because our libraries and the third-party code use nothing of the thread model (the
# win32 one has no std::thread or std::mutex for them to use): compiled with either compiler, their
# objects have the same code, relocations and symbols, and differ only in the compiler's name
# string. The tests thereby check the code that ships.
#
#   norvane_library(NAME SOURCES...
#                   [PUBLIC_INCLUDE dir...] [SYSTEM_INCLUDE dir...] [DEFINE def...] [LINK lib...]
#                   [OPTIONS opt...] [PCH header...])
# PUBLIC_INCLUDE, SYSTEM_INCLUDE, DEFINE and LINK are what users of the library get; OPTIONS only
# compile the library itself; PCH names the headers precompiled once for all its sources (most of a
# source file's compile time goes into <windows.h> and its kin).
set(NORVANE_SHIP_BUILD_DIR "${CMAKE_BINARY_DIR}/../ship" CACHE PATH "the ship build whose libraries the tests link")

function(norvane_library name)
  cmake_parse_arguments(L "" "" "PUBLIC_INCLUDE;SYSTEM_INCLUDE;DEFINE;LINK;OPTIONS;PCH" ${ARGN})
  if(INSTALLER_KIND STREQUAL "ship")
    add_library(${name} STATIC ${L_UNPARSED_ARGUMENTS})
    set_target_properties(${name} PROPERTIES ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
    target_compile_options(${name} PRIVATE ${L_OPTIONS})
    if(L_PCH)
      target_precompile_headers(${name} PRIVATE ${L_PCH})
    endif()
    set(scope PUBLIC)
  else()
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${NORVANE_SHIP_BUILD_DIR}/lib/lib${name}.a")
    set(scope INTERFACE)
  endif()
  if(L_PUBLIC_INCLUDE)
    target_include_directories(${name} ${scope} ${L_PUBLIC_INCLUDE})
  endif()
  if(L_SYSTEM_INCLUDE)
    target_include_directories(${name} SYSTEM ${scope} ${L_SYSTEM_INCLUDE})
  endif()
  if(L_DEFINE)
    target_compile_definitions(${name} ${scope} ${L_DEFINE})
  endif()
  if(L_LINK)
    target_link_libraries(${name} ${scope} ${L_LINK})
  endif()
endfunction()
