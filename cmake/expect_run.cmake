# Runs a command and checks its exit status and its output, for CTest tests of the check
# executable's command line. Runs as a script, so a cross build must put its emulator in front of
# the command itself:
#
#   cmake -DEXIT_STATUS=1 [-D...] -P expect_run.cmake -- [EMULATOR...] PROGRAM [ARGUMENT...]
#
#   EXIT_STATUS       the exit status the command must end with, or "crash" for any end other than
#                     the harness's own 0 and 1 (killed by a signal; on Windows, abort's status 3)
#   STDOUT_REGEX      a regular expression that standard output must match
#   STDOUT_NOT_REGEX  a regular expression that standard output must not match
#   STDERR_REGEX      a regular expression that standard error must match (anchor it with ^ and $
#                     to pin down the whole of it)
#   LINE_REGEX        with LINES: of the lines of standard output that match LINE_REGEX, the parts
#   LINES             that its first group matched must be exactly LINES (separated by "|"), in
#                     this order. (A regex rather than a prefix: cmake -D drops trailing blanks.)
#
# Output is compared with "\n" line ends (a Windows program's "\r\n" is converted first), and
# without the notes of cmake/wine_run.sh.
cmake_minimum_required(VERSION 3.25)

set(command "")
set(in_command FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 1 ${last})
  if(in_command)
    list(APPEND command "${CMAKE_ARGV${index}}")
  elseif("${CMAKE_ARGV${index}}" STREQUAL "--")
    set(in_command TRUE)
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/test_script_helpers.cmake")
if(NOT command)
  message(FATAL_ERROR "expect_run: no command after --")
endif()
dashboard_refresh_require_variables(expect_run EXIT_STATUS)

execute_process(COMMAND ${command}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")
dashboard_refresh_take_wine_run_notes(err "")

set(problems "")
if(EXIT_STATUS STREQUAL "crash")
  if(status STREQUAL "0" OR status STREQUAL "1")
    string(APPEND problems "exit status is ${status}, expected a crash\n")
  endif()
elseif(NOT status STREQUAL EXIT_STATUS)
  string(APPEND problems "exit status is ${status}, expected ${EXIT_STATUS}\n")
endif()
if(DEFINED STDOUT_REGEX AND NOT out MATCHES "${STDOUT_REGEX}")
  string(APPEND problems "standard output does not match: ${STDOUT_REGEX}\n")
endif()
if(DEFINED STDOUT_NOT_REGEX AND out MATCHES "${STDOUT_NOT_REGEX}")
  string(APPEND problems "standard output matches, but must not: ${STDOUT_NOT_REGEX}\n")
endif()
if(DEFINED STDERR_REGEX AND NOT err MATCHES "${STDERR_REGEX}")
  string(APPEND problems "standard error does not match: ${STDERR_REGEX}\n")
endif()
if(DEFINED LINE_REGEX)
  set(found "")
  set(rest "${out}")
  while(NOT rest STREQUAL "")
    dashboard_refresh_pop_line(rest line end)
    if(line MATCHES "${LINE_REGEX}")
      if(found STREQUAL "")
        set(found "${CMAKE_MATCH_1}")
      else()
        string(APPEND found "|${CMAKE_MATCH_1}")
      endif()
    endif()
  endwhile()
  if(NOT found STREQUAL "${LINES}")
    string(APPEND problems
      "the lines that match '${LINE_REGEX}' hold\n  ${found}\nexpected\n  ${LINES}\n")
  endif()
endif()

if(NOT problems STREQUAL "")
  string(REPLACE ";" " " shown "${command}")
  message(FATAL_ERROR "${shown}\n${problems}--- standard output:\n${out}--- standard error:\n${err}")
endif()
