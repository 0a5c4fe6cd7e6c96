# The functions every component's tests are registered with, so that each CTest test gets the
# project's timeout and, in a cross build, runs behind the emulator. Included after
# DashboardRefreshGoogleTest.cmake.

# dashboard_refresh_discover_tests(target [TIMEOUT seconds])
# Registers every GoogleTest test of `target` as a CTest test of its own, with the discovery
# settings of the top-level options and the project's timeout, or TIMEOUT for a target whose tests
# take longer.
function(dashboard_refresh_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "")
  if(NOT DEFINED arg_TIMEOUT)
    set(arg_TIMEOUT ${DASHBOARD_REFRESH_TEST_TIMEOUT})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE ${DASHBOARD_REFRESH_TEST_DISCOVERY_MODE}
    DISCOVERY_TIMEOUT ${DASHBOARD_REFRESH_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES TIMEOUT ${arg_TIMEOUT})
endfunction()

# dashboard_refresh_add_run_test(NAME
#   EXIT_STATUS status [STDOUT_REGEX re] [STDOUT_NOT_REGEX re] [STDERR_REGEX re]
#   [LINE_REGEX re LINES line...]
#   COMMAND program [argument...])
# Adds a CTest test that runs the command (behind the cross build's emulator, if any) and checks
# its exit status and output with expect_run.cmake, which documents the checks.
function(dashboard_refresh_add_run_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "EXIT_STATUS;STDOUT_REGEX;STDOUT_NOT_REGEX;STDERR_REGEX;LINE_REGEX" "LINES;COMMAND")
  set(checks "-DEXIT_STATUS=${arg_EXIT_STATUS}")
  foreach(check STDOUT_REGEX STDOUT_NOT_REGEX STDERR_REGEX LINE_REGEX)
    if(DEFINED arg_${check})
      list(APPEND checks "-D${check}=${arg_${check}}")
    endif()
  endforeach()
  if(DEFINED arg_LINE_REGEX)
    list(JOIN arg_LINES "|" lines)
    list(APPEND checks "-DLINES=${lines}")
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} ${checks} -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/expect_run.cmake"
      -- ${CMAKE_CROSSCOMPILING_EMULATOR} ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${DASHBOARD_REFRESH_TEST_TIMEOUT})
endfunction()
