# The functions every component's tests are registered with, so that each CTest test gets the
# project's timeout and, in a cross build, runs behind the emulator. Included after
# DashboardRefreshGoogleTest.cmake.

# dashboard_refresh_discover_tests(target [PROPERTIES name value...])
# Registers every GoogleTest test of `target` as a CTest test of its own, with the timeout and the
# discovery settings of the top-level options, and any further test properties given. Each runs
# through skip_only_on_success.sh (in front of the cross build's emulator, if any), so that a test
# is reported skipped only when GoogleTest skipped it and the program exited with 0:
# gtest_discover_tests' skip pattern alone would also skip a test that printed "[  SKIPPED ]" and
# then failed.
function(dashboard_refresh_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
    /bin/sh "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/skip_only_on_success.sh"
    ${CMAKE_CROSSCOMPILING_EMULATOR})
  gtest_discover_tests(${target}
    DISCOVERY_MODE ${DASHBOARD_REFRESH_TEST_DISCOVERY_MODE}
    DISCOVERY_TIMEOUT ${DASHBOARD_REFRESH_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES TIMEOUT ${DASHBOARD_REFRESH_TEST_TIMEOUT} ${arg_PROPERTIES})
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
