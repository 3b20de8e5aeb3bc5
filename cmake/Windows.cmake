# Settings shared by every Windows target: XP as the oldest system, Unicode, a static runtime.
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0501 WINVER=0x0501 _WIN32_IE=0x0600 STRICT)
set(NORVANE_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
add_link_options(-static -static-libgcc -static-libstdc++)
set(NORVANE_SYSTEM_LIBS gdiplus comctl32 comdlg32 shlwapi shell32 psapi ole32 oleaut32 uuid advapi32
  user32 gdi32 msimg32 version)

# A Windows GUI program with a Unicode entry point (wWinMain).
function(norvane_gui_program name)
  add_executable(${name} WIN32 ${ARGN})
  target_compile_options(${name} PRIVATE ${NORVANE_WARNINGS})
  target_link_options(${name} PRIVATE -municode -mwindows)
endfunction()

# A console program with a Unicode entry point (wmain).
function(norvane_console_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${NORVANE_WARNINGS})
  target_link_options(${name} PRIVATE -municode)
endfunction()
