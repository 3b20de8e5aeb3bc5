# Settings shared by every Windows target: XP as the oldest system, Unicode, a static runtime.
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0501 WINVER=0x0501 _WIN32_IE=0x0600 STRICT)
set(NORVANE_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
add_link_options(-static -static-libgcc -static-libstdc++)
# Our shipped code never uses the standard streams, but the XML parser's header includes <iostream>,
# whose static initialiser alone links the whole stream and locale machinery (about 1 MB) into every
# program. Setting that header's include guard keeps it out of our code and the parser; both still
# see <istream> and <ostream> through <sstream>.
set(NORVANE_NO_IOSTREAM -D_GLIBCXX_IOSTREAM)
set(NORVANE_SYSTEM_LIBS gdiplus comctl32 comdlg32 shlwapi shell32 psapi ole32 oleaut32 uuid advapi32
  user32 gdi32 msimg32 version)

# A Windows GUI program with a Unicode entry point (wWinMain).
function(norvane_gui_program name)
  add_executable(${name} WIN32 ${ARGN})
  target_compile_options(${name} PRIVATE ${NORVANE_WARNINGS} ${NORVANE_NO_IOSTREAM})
  target_link_options(${name} PRIVATE -municode -mwindows)
endfunction()

# A console program with a Unicode entry point (wmain).
function(norvane_console_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${NORVANE_WARNINGS} ${NORVANE_NO_IOSTREAM})
  target_link_options(${name} PRIVATE -municode)
endfunction()

# Shipped programs carry no symbols: the installer's stub goes into every installer we make. With
# KEEP_DEBUG the symbols are kept beside the program (NAME.exe.debug, linked to it by name) for reading
# crash addresses; programs whose folder is packed into a product do without.
function(norvane_strip name)
  cmake_parse_arguments(S "KEEP_DEBUG" "" "" ${ARGN})
  if(NOT INSTALLER_KIND STREQUAL "ship")
    return()
  endif()
  if(S_KEEP_DEBUG)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${name}> $<TARGET_FILE:${name}>.debug
      COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${name}>
      COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE:${name}>.debug $<TARGET_FILE:${name}>
      VERBATIM)
  else()
    target_link_options(${name} PRIVATE -s)
  endif()
endfunction()
