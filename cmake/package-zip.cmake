# SPDX-License-Identifier: MIT
# The Windows ZIP (cpack -G ZIP): one folder, as Windows users unpack it,
# with text files in CR LF as Notepad and `type` show them; no man page,
# which Windows has no reader for.
# What the .exe needs and carries depends on the compiler's runtime.
if(MSVC)
  set(LISTDIR_RUNTIME_TEXT
      "listdir.exe carries Microsoft's C runtime in itself and needs only
KERNEL32.dll, which every Windows has. It finds entries with the runtime's
_findfirst64i32, _findnext64i32 and _findclose.")
  set(notices doc/windows/NOTICES-msvc.txt)
else()
  set(LISTDIR_RUNTIME_TEXT
      "listdir.exe needs only KERNEL32.dll and msvcrt.dll, which every Windows
has. It finds entries with msvcrt.dll's _findfirst64, _findnext64 and
_findclose.")
  set(notices doc/windows/NOTICES-mingw-w64.txt)
endif()
install(TARGETS listdir RUNTIME DESTINATION .)
# Every line ends in CR LF, those of the texts put in included: CMake
# writes them so on any host, in a second pass, as it leaves the line
# ends inside a value put in as they are.
function(configure_windows_text source output)
  configure_file(${source} ${output}.lf @ONLY)
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/${output}.lf ${output} @ONLY NEWLINE_STYLE CRLF)
endfunction()
configure_windows_text(doc/windows/README.txt README.txt)
configure_windows_text(${notices} NOTICES.txt)
configure_windows_text(LICENSE LICENSE.txt)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/NOTICES.txt
              ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
