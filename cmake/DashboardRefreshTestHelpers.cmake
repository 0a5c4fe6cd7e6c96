# The functions every component's tests are registered with, so that each CTest test gets the
# project's timeout and, in a cross build, runs behind the emulator. Included after
# DashboardRefreshGoogleTest.cmake.

# The runner in front of every GoogleTest program that CTest runs (testing/gtest_ctest_runner.cpp
# says what it checks). It runs on the build machine, so a cross build compiles it with the build
# machine's own compiler; it is always at this path, which gtest_discover_tests' runs, at build time
# or when CTest starts, name before any generator expression could be read.
set(DASHBOARD_REFRESH_GTEST_RUNNER "${PROJECT_BINARY_DIR}/testing/gtest_ctest_runner")
set(gtest_runner_source "${PROJECT_SOURCE_DIR}/testing/gtest_ctest_runner.cpp")
if(CMAKE_CROSSCOMPILING)
  find_program(DASHBOARD_REFRESH_HOST_CXX NAMES c++ g++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_custom_command(OUTPUT "${DASHBOARD_REFRESH_GTEST_RUNNER}"
    COMMAND "${DASHBOARD_REFRESH_HOST_CXX}" -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static
      -o "${DASHBOARD_REFRESH_GTEST_RUNNER}" "${gtest_runner_source}"
    DEPENDS "${gtest_runner_source}"
    COMMENT "Building the GoogleTest runner for the build machine")
  add_custom_target(dashboard_refresh_gtest_ctest_runner ALL
    DEPENDS "${DASHBOARD_REFRESH_GTEST_RUNNER}")
else()
  add_executable(dashboard_refresh_gtest_ctest_runner "${gtest_runner_source}")
  set_target_properties(dashboard_refresh_gtest_ctest_runner PROPERTIES
    OUTPUT_NAME gtest_ctest_runner RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/testing")
  # It runs once per test: linked statically it starts in about a third less time (a sanitizer's
  # run time cannot be linked so).
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(dashboard_refresh_gtest_ctest_runner PRIVATE -static)
  endif()
endif()
# dashboard_refresh_discover_tests(target [PROPERTIES name value...])
# Registers every GoogleTest test of `target` as a CTest test of its own, with the timeout and the
# discovery settings of the top-level options, and any further test properties given. Each runs
# through the runner above (in front of the cross build's emulator, if any), so that a test passes
# only when its output shows that it ran and passed, and is reported skipped only when GoogleTest
# skipped it and the program exited with 0.
function(dashboard_refresh_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
    "${DASHBOARD_REFRESH_GTEST_RUNNER}" ${CMAKE_CROSSCOMPILING_EMULATOR})
  add_dependencies(${target} dashboard_refresh_gtest_ctest_runner)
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
  # Each check is an argument of its own, named in the call, never an element of a list: a regular
  # expression with an unpaired bracket ("\\[ RUN") would join the list's later elements to it, and
  # the checks after it would silently be lost. A check not given is set to nothing under a name
  # that expect_run.cmake does not read.
  foreach(check STDOUT_REGEX STDOUT_NOT_REGEX STDERR_REGEX LINE_REGEX)
    if(DEFINED arg_${check})
      set(${check}_argument "-D${check}=${arg_${check}}")
    else()
      set(${check}_argument "-DNOT_GIVEN_${check}=")
    endif()
  endforeach()
  set(lines_argument "-DNOT_GIVEN_LINES=")
  if(DEFINED arg_LINE_REGEX)
    list(JOIN arg_LINES "|" lines)
    set(lines_argument "-DLINES=${lines}")
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} "-DEXIT_STATUS=${arg_EXIT_STATUS}" "${STDOUT_REGEX_argument}"
      "${STDOUT_NOT_REGEX_argument}" "${STDERR_REGEX_argument}" "${LINE_REGEX_argument}"
      "${lines_argument}" -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/expect_run.cmake"
      -- ${CMAKE_CROSSCOMPILING_EMULATOR} ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${DASHBOARD_REFRESH_TEST_TIMEOUT})
endfunction()
