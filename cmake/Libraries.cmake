# Static libraries are compiled once, by the ship build (win32 thread model); the test build links
# the very same archives instead of compiling the sources a second time with the posix thread model.
# That is sound because our libraries and the third-party code use nothing of the thread model (the
# win32 one has no std::thread or std::mutex for them to use): compiled with either compiler, their
# objects have the same code, relocations and symbols, and differ only in the compiler's name
# string. The tests thereby check the code that ships.
#
#   norvane_library(NAME SOURCES...
#                   [PUBLIC_INCLUDE dir...] [SYSTEM_INCLUDE dir...] [DEFINE def...] [LINK lib...]
#                   [OPTIONS opt...] [PCH header... | PCH_FROM target])
# PUBLIC_INCLUDE, SYSTEM_INCLUDE, DEFINE and LINK are what users of the library get; OPTIONS only
# compile the library itself; PCH names the headers precompiled once for all its sources (most of a
# source file's compile time goes into <windows.h> and its kin), PCH_FROM uses another library's.
#
#   norvane_folder_library(FOLDER [LINK lib...] [EXCLUDE file...])
# One folder of ours as the library norvane_FOLDER: every .cpp below it but the EXCLUDEd ones (paths
# from the source root). LINK is what the folder may use: our libraries below it and third-party
# ones; the folder may use those and what they link in turn, nothing else. The ship build checks
# that for every folder, so that a use against the direction stops the build instead of linking
# quietly: its includes (scripts/check_includes.py, with the table these declarations make) and
# its symbols (the whole archive linked into a throw-away DLL in linkcheck/ with only those
# libraries and the system's, with --no-undefined: a symbol from anywhere else is undefined). Our
# libraries share one precompiled header, compiled with the first: their flags differ only in
# include folders and in defines that the precompiled headers do not use.
#
#   norvane_program_uses(TARGET lib...)
# A program in a folder of its own (tools/skinview): links it with the libraries and checks the
# folder's includes against them as for a library.
#
#   norvane_include_check()
# After every library and program is declared (ship build): the include check, run by the build
# before our libraries compile, with Debian's python3 (setup.sh) like our other scripts.
set(NORVANE_SHIP_BUILD_DIR "${CMAKE_BINARY_DIR}/../ship" CACHE PATH "the ship build whose libraries the tests link")

function(norvane_library name)
  cmake_parse_arguments(L "" "PCH_FROM" "PUBLIC_INCLUDE;SYSTEM_INCLUDE;DEFINE;LINK;OPTIONS;PCH" ${ARGN})
  if(INSTALLER_KIND STREQUAL "ship")
    add_library(${name} STATIC ${L_UNPARSED_ARGUMENTS})
    set_target_properties(${name} PROPERTIES ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
    target_compile_options(${name} PRIVATE ${L_OPTIONS})
    if(L_PCH)
      target_precompile_headers(${name} PRIVATE ${L_PCH})
    elseif(L_PCH_FROM)
      target_precompile_headers(${name} REUSE_FROM ${L_PCH_FROM})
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

# The folders of ours that the libraries given may use, their own and those they link in turn.
function(_norvane_used_folders out)
  set(folders)
  foreach(lib ${ARGN})
    get_property(used GLOBAL PROPERTY NORVANE_FOLDERS_${lib})
    list(APPEND folders ${used})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# One line of the include check's table: FOLDER=USED,USED...
function(_norvane_include_rule folder)
  _norvane_used_folders(used ${ARGN})
  list(REMOVE_ITEM used ${folder})
  list(SORT used)
  list(JOIN used "," used)
  set_property(GLOBAL APPEND PROPERTY NORVANE_INCLUDE_RULES "${folder}=${used}")
endfunction()

# The throw-away DLL of a library's link check. It has no code of its own (one empty object) and
# exports nothing and keeps no symbols; sections are kept, so that every reference of the archive
# must resolve.
function(_norvane_link_check name)
  if(NOT TARGET norvane_link_check_stub)
    set(stub "${CMAKE_BINARY_DIR}/linkcheck/stub.c")
    file(CONFIGURE OUTPUT "${stub}"
      CONTENT "/* A link check DLL is a library's whole archive, nothing of its own. */\n")
    add_library(norvane_link_check_stub OBJECT "${stub}")
  endif()
  add_library(${name}_link_check SHARED $<TARGET_OBJECTS:norvane_link_check_stub>)
  target_link_libraries(${name}_link_check PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>" ${NORVANE_SYSTEM_LIBS})
  target_link_options(${name}_link_check PRIVATE
    -Wl,--no-undefined -Wl,--no-gc-sections -Wl,--exclude-all-symbols -s)
  set_target_properties(${name}_link_check PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/linkcheck"
    ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/linkcheck")
endfunction()

function(norvane_folder_library folder)
  cmake_parse_arguments(F "" "" "LINK;EXCLUDE" ${ARGN})
  set(name norvane_${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  foreach(file ${F_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${file}")
  endforeach()
  get_property(pch_owner GLOBAL PROPERTY NORVANE_PCH_OWNER)
  if(pch_owner)
    set(pch PCH_FROM ${pch_owner})
  else()
    set(pch PCH <windows.h> <gdiplus.h> <map> <memory> <string> <vector>)
    set_property(GLOBAL PROPERTY NORVANE_PCH_OWNER ${name})
  endif()
  norvane_library(${name} ${sources} PUBLIC_INCLUDE ${CMAKE_SOURCE_DIR} LINK ${F_LINK}
    OPTIONS ${NORVANE_WARNINGS} ${NORVANE_NO_IOSTREAM} ${pch})
  _norvane_used_folders(used ${F_LINK})
  set_property(GLOBAL PROPERTY NORVANE_FOLDERS_${name} ${folder} ${used})
  _norvane_include_rule(${folder} ${F_LINK})
  set_property(GLOBAL APPEND PROPERTY NORVANE_FOLDER_LIBRARIES ${name})
  if(INSTALLER_KIND STREQUAL "ship")
    _norvane_link_check(${name})
  endif()
endfunction()

function(norvane_program_uses target)
  if(ARGN)
    target_link_libraries(${target} PRIVATE ${ARGN})
  endif()
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  _norvane_include_rule(${folder} ${ARGN})
endfunction()

function(norvane_include_check)
  get_property(rules GLOBAL PROPERTY NORVANE_INCLUDE_RULES)
  set(args)
  set(files)
  foreach(rule ${rules})
    string(REGEX REPLACE "=.*" "" folder "${rule}")
    set(patterns)
    foreach(suffix h hpp inl c cc cpp)
      list(APPEND patterns "${CMAKE_SOURCE_DIR}/${folder}/*.${suffix}")
    endforeach()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${patterns})
    list(APPEND files ${found})
    list(APPEND args --rule "${rule}")
  endforeach()
  set(stamp "${CMAKE_BINARY_DIR}/include_check.stamp")
  set(script "${CMAKE_SOURCE_DIR}/scripts/check_includes.py")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND /usr/bin/python3 "${script}" --root "${CMAKE_SOURCE_DIR}" ${args} --stamp "${stamp}"
    DEPENDS "${script}" ${files}
    COMMENT "Checking every folder's includes against the libraries it links" VERBATIM)
  add_custom_target(norvane_include_check ALL DEPENDS "${stamp}")
  # First, so that an include against the direction is named as such rather than as a header that a
  # folder cannot find.
  get_property(libraries GLOBAL PROPERTY NORVANE_FOLDER_LIBRARIES)
  foreach(lib ${libraries})
    add_dependencies(${lib} norvane_include_check)
  endforeach()
endfunction()
