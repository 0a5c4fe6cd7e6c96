# Tests gtest_ctest_runner on the tests of gtest_runner_probe.cpp, each run the way CTest runs a
# test of gtest_discover_tests: the runner, the cross build's emulator if any, the probe and a
# --gtest_filter. Each case states the exit status or signal it must end with and what its output
# must and must not show. The timeout case runs under CTest itself, whose way of killing a test
# that runs too long (the whole process group) no other runner copies.
#
#   cmake -DRUNNER=gtest_ctest_runner -DPROBE=program -DWORK=folder [-DEMULATOR=...] [-DWINDOWS=1]
#         -P gtest_runner_test.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/test_script_helpers.cmake")
dashboard_refresh_require_variables(gtest_runner_test RUNNER PROBE WORK)

set(ran_nothing "gtest_ctest_runner: the program ended with 0, and its output shows no test that ran and passed. the run fails")
set(skip_line "\ngtest_ctest_runner: \\[  SKIPPED \\] every test that ran was skipped\n$")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(problems "")
set(count 0)

# expect(NAME TEST test [ENV NAME=value...] STATUS status [OUTPUT regex] [NOT_OUTPUT regex])
# Runs the probe's test Probe.TEST through the runner with the variables of ENV added to the
# environment (by env(1), which runs the runner in its place: `cmake -E env` would take a signal
# for a status of its own), and checks its exit status ("Subprocess aborted" for a program killed
# by SIGABRT) and its output, which must match OUTPUT and must not match NOT_OUTPUT. Standard error
# must be empty: the runner passes the program's on with its standard output, in their order.
function(expect name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST;STATUS;OUTPUT;NOT_OUTPUT" "ENV")
  math(EXPR next "${count} + 1")
  set(count ${next} PARENT_SCOPE)
  execute_process(
    COMMAND env ${arg_ENV} ${RUNNER} ${EMULATOR} ${PROBE} --gtest_filter=Probe.${arg_TEST}
    WORKING_DIRECTORY "${WORK}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status
    TIMEOUT 60)
  set(found "")
  if(NOT status STREQUAL arg_STATUS)
    string(APPEND found "${name}: ended with '${status}', not '${arg_STATUS}'\n")
  endif()
  if(NOT err STREQUAL "")
    string(APPEND found "${name}: wrote to standard error, which the runner merges:\n${err}\n")
  endif()
  if(DEFINED arg_OUTPUT AND NOT out MATCHES "${arg_OUTPUT}")
    string(APPEND found "${name}: the output does not match '${arg_OUTPUT}':\n${out}\n")
  endif()
  if(DEFINED arg_NOT_OUTPUT AND out MATCHES "${arg_NOT_OUTPUT}")
    string(APPEND found "${name}: the output matches '${arg_NOT_OUTPUT}':\n${out}\n")
  endif()
  set(problems "${problems}${found}" PARENT_SCOPE)
endfunction()

expect(passes TEST Passes STATUS 0
  OUTPUT "\\[  PASSED  \\] 1 test" NOT_OUTPUT "gtest_ctest_runner")
expect(shard_that_gets_no_test TEST Passes ENV GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 STATUS 125
  OUTPUT "${ran_nothing}. The environment sets [^\n]*GTEST_SHARD_INDEX=1 GTEST_TOTAL_SHARDS=2\n"
  NOT_OUTPUT "\\[       OK \\]")
expect(repeat_0 TEST Passes ENV GTEST_REPEAT=0 STATUS 125
  OUTPUT "${ran_nothing}. The environment sets GTEST_REPEAT=0\n" NOT_OUTPUT "\\[ RUN")
expect(colour_on_purpose TEST Passes ENV GTEST_COLOR=yes STATUS 0
  OUTPUT "\\[  PASSED  \\]" NOT_OUTPUT "gtest_ctest_runner")
expect(report_on_purpose TEST Passes ENV GTEST_OUTPUT=xml:report.xml STATUS 0
  NOT_OUTPUT "gtest_ctest_runner")
if(NOT EXISTS "${WORK}/report.xml")
  string(APPEND problems "report_on_purpose: GTEST_OUTPUT wrote no report\n")
endif()
expect(exit_0_halfway TEST ExitsWith0Halfway STATUS 125
  OUTPUT "\ngtest_ctest_runner: the program ended with 0 while a test was running"
  NOT_OUTPUT "\\[  PASSED")
expect(skipped TEST Skips STATUS 0
  OUTPUT "\\[  skipped \\] Probe.Skips.*${skip_line}" NOT_OUTPUT "\\[  SKIPPED \\] Probe")
expect(skip_mark_then_failure TEST PrintsTheSkipMarkAndFails STATUS 1
  OUTPUT "\\[  skipped \\] as if GoogleTest" NOT_OUTPUT "\\[  SKIPPED \\]")
expect(status_134 TEST ExitsWith134 STATUS 134 NOT_OUTPUT "gtest_ctest_runner")
expect(status_147 TEST ExitsWith147 STATUS 147 NOT_OUTPUT "gtest_ctest_runner")
expect(status_148 TEST ExitsWith148 STATUS 148 NOT_OUTPUT "gtest_ctest_runner")
expect(streams_in_order TEST WritesBothStreamsInTurn STATUS 0
  OUTPUT "line 1 on stdout\r?\nline 2 on stderr\r?\nline 3 on stdout\r?\nline 4 on stderr\r?\nline 5 on stdout\r?\nline 6 on stderr\r?\n"
  NOT_OUTPUT "gtest_ctest_runner")
# Under Wine an abort is an exit status of its own (3), not a signal.
if(NOT WINDOWS)
  expect(abort_is_a_signal TEST Aborts STATUS "Subprocess aborted" NOT_OUTPUT "gtest_ctest_runner")
endif()

# A test that CTest stops at its timeout: what it printed is in CTest's log, and nothing is left in
# the temporary folder.
set(timeout "${WORK}/timeout")
file(MAKE_DIRECTORY "${timeout}/tmp")
list(JOIN EMULATOR " " emulator)
file(WRITE "${timeout}/CTestTestfile.cmake" "
add_test(hangs \"${RUNNER}\" ${emulator} \"${PROBE}\" --gtest_filter=Probe.PrintsAndHangs)
set_tests_properties(hangs PROPERTIES TIMEOUT 3 ENVIRONMENT TMPDIR=${timeout}/tmp)
")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND}
  WORKING_DIRECTORY "${timeout}" OUTPUT_VARIABLE summary ERROR_QUIET RESULT_VARIABLE status
  TIMEOUT 60)
math(EXPR count "${count} + 1")
file(READ "${timeout}/Testing/Temporary/LastTest.log" log)
if(status EQUAL 0 OR NOT summary MATCHES "hangs [.]*[*][*][*]Timeout")
  string(APPEND problems "timeout: CTest did not report a timeout:\n${summary}\n")
endif()
if(NOT log MATCHES "the probe printed this before it hung")
  string(APPEND problems "timeout: CTest's log lost what the test printed:\n${log}\n")
endif()
# Whatever the killed run made in the temporary folder would stay there.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
file(GLOB left "${timeout}/tmp/*")
if(NOT left STREQUAL "")
  string(APPEND problems "timeout: left in the temporary folder: ${left}\n")
endif()

dashboard_refresh_fail_on_problems("${problems}" "gtest_runner_test: the runner failed some of its ${count} cases")
message(STATUS "gtest_runner_test: ${count} cases as expected")
