# What the test scripts run by CTest (cmake -P) share: their argument checks, reading output line
# by line, taking out cmake/wine_run.sh's notes, and failing with a list of problems.
#
#   include("${CMAKE_CURRENT_LIST_DIR}/../cmake/test_script_helpers.cmake")

# Fails the script, named `script` in the message, unless each of the variables is defined.
function(dashboard_refresh_require_variables script)
  foreach(variable IN LISTS ARGN)
    if(NOT DEFINED ${variable})
      message(FATAL_ERROR "${script}: ${variable} is not set")
    endif()
  endforeach()
endfunction()

# Takes the first line off the text in `text_var`: `line_var` is set to the line without its end,
# `end_var` to its end ("\n", or "" for a last line without one). Line by line, not as a CMake
# list: output holds semicolons and brackets, which a list would misread.
function(dashboard_refresh_pop_line text_var line_var end_var)
  string(FIND "${${text_var}}" "\n" end)
  if(end EQUAL -1)
    set(${line_var} "${${text_var}}" PARENT_SCOPE)
    set(${end_var} "" PARENT_SCOPE)
    set(${text_var} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${${text_var}}" 0 ${end} line)
  math(EXPR next "${end} + 1")
  string(SUBSTRING "${${text_var}}" ${next} -1 rest)
  set(${line_var} "${line}" PARENT_SCOPE)
  set(${end_var} "\n" PARENT_SCOPE)
  set(${text_var} "${rest}" PARENT_SCOPE)
endfunction()

# For the scripts that check a program's standard error: cmake/wine_run.sh, the windows build's
# emulator, writes a note there (a line that starts with "wine_run.sh: ") for each start of the
# program that it tried again, before the program's own output. The notes are the wrapper's, not
# the program's, so this takes them out of the text in `err_var` and shows each in the script's
# output, after `prefix`, where the test log keeps them.
function(dashboard_refresh_take_wine_run_notes err_var prefix)
  set(rest "${${err_var}}")
  set(kept "")
  while(NOT rest STREQUAL "")
    dashboard_refresh_pop_line(rest line end)
    if(line MATCHES "^wine_run[.]sh: ")
      string(STRIP "${line}" line)
      message(STATUS "${prefix}${line}")
    else()
      string(APPEND kept "${line}${end}")
    endif()
  endwhile()
  set(${err_var} "${kept}" PARENT_SCOPE)
endfunction()

# Fails the script with `summary` when `problems` is not empty, after printing the problems as
# written (a fatal error's text would be rewrapped).
function(dashboard_refresh_fail_on_problems problems summary)
  if(NOT problems STREQUAL "")
    message(NOTICE "${problems}")
    message(FATAL_ERROR "${summary}")
  endif()
endfunction()
