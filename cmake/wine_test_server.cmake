# Keeps one wineserver alive for a whole CTest run of a Wine build; CTest runs it before the first
# test and after the last (CTestCustom.cmake, written by the top-level CMakeLists.txt):
#   cmake -DWINE=loader -DWINESERVER=server -DACTION=start|stop [-DRETRY_LOG=file]
#         -P wine_test_server.cmake
#
# Every Wine program needs the prefix's wineserver. Left alone, the first program starts one and
# the server exits a moment after the last program ends; a program that starts just as it exits
# (a test right after another, or right after a program run by hand in the same prefix) dies with
# "recvmsg: Connection reset by peer". `start` ends any server the prefix has, waits until it is
# gone, and starts one that stays until `stop`, so no test ever meets a server on its way out.
#
# The prefix is WINEPREFIX, which the test preset sets. Without it nothing is done: the default
# prefix may hold the user's own programs, which `start` would end.
#
# RETRY_LOG is where cmake/wine_run.sh lists each start it tried again: `start` empties it, and
# `stop` prints it on CTest's console, so that a retry shows also when its test then passed.
cmake_minimum_required(VERSION 3.25)
if(DEFINED RETRY_LOG AND NOT RETRY_LOG STREQUAL "")
  if(ACTION STREQUAL "start")
    file(REMOVE "${RETRY_LOG}")
  elseif(ACTION STREQUAL "stop" AND EXISTS "${RETRY_LOG}")
    file(READ "${RETRY_LOG}" listed)
    # Counted by their line ends: a note holds semicolons, which a CMake list would split at.
    string(REGEX MATCHALL "\n" line_ends "${listed}")
    list(LENGTH line_ends count)
    message(NOTICE "wine_run.sh tried ${count} start(s) again in this run, each one that Wine "
      "dropped before the program began:\n${listed}")
  endif()
endif()
if(NOT DEFINED ENV{WINEPREFIX})
  message(STATUS "WINEPREFIX is not set: the tests share the default prefix's wineserver")
  return()
endif()

if(ACTION STREQUAL "start")
  # A server needs its prefix folder; the first program fills it in.
  file(MAKE_DIRECTORY "$ENV{WINEPREFIX}")
  # Fails when no server runs, which is the usual case.
  execute_process(COMMAND "${WINESERVER}" --kill OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND "${WINESERVER}" --wait)
  # Returns once the server is listening; --persistent without a delay keeps it until killed. The
  # server outlives this script, so it must not hold the script's output open: CMake would wait
  # for it to close.
  execute_process(COMMAND "${WINESERVER}" --persistent RESULT_VARIABLE status
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not start a wineserver for $ENV{WINEPREFIX} (status ${status})")
  endif()
  # The first program of a server starts Wine's own background programs (services.exe and the
  # like), which live as long as the server and keep the output of that program's parent open;
  # started from here with no output, they leave every test's output to end with the test.
  execute_process(COMMAND "${WINE}" wineboot RESULT_VARIABLE status
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineboot failed in $ENV{WINEPREFIX} (status ${status})")
  endif()
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND "${WINESERVER}" --kill OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND "${WINESERVER}" --wait)
else()
  message(FATAL_ERROR "ACTION must be start or stop, not '${ACTION}'")
endif()
