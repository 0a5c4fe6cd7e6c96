# For the test scripts that check a program's standard error: cmake/wine_run.sh, the windows
# build's emulator, writes a note there (a line that starts with "wine_run.sh: ") for each start
# of the program that it tried again, before the program's own output. The notes are the
# wrapper's, not the program's, so a script takes them out of what it checks and shows them in its
# own output, where the test log keeps them.
#
#   include(wine_run_notes.cmake)
#   dashboard_refresh_take_wine_run_notes(err "shown before each note")
function(dashboard_refresh_take_wine_run_notes err_var prefix)
  # Line by line, not as a CMake list: a note holds semicolons.
  set(rest "${${err_var}}")
  set(kept "")
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    if(end EQUAL -1)
      set(line "${rest}")
      set(rest "")
    else()
      math(EXPR next "${end} + 1")
      string(SUBSTRING "${rest}" 0 ${next} line)
      string(SUBSTRING "${rest}" ${next} -1 rest)
    endif()
    if(line MATCHES "^wine_run[.]sh: ")
      string(STRIP "${line}" line)
      message(STATUS "${prefix}${line}")
    else()
      string(APPEND kept "${line}")
    endif()
  endwhile()
  set(${err_var} "${kept}" PARENT_SCOPE)
endfunction()
