# Tests cmake/wine_run.sh, the windows build's emulator, with loaders that stand in for Wine and a
# probe program that carries the start marker (wine_run_probe.cpp): the wrapper tries again only a
# silent start that never reached the program, reports a program that started at its first
# failure, also one that fails or crashes in a static constructor of its own, and fails a run in
# which Wine reports an unhandled exception.
#
#   cmake -DWRAPPER=wine_run.sh -DPROBE=program -DGROUP=name -DWORK=folder [-DLOADER=wine64]
#         -P wine_run_test.cmake
#
#   GROUP   which cases to run: never_started, started, before_main, unhandled_report or crashes
#           (crashes needs a real LOADER)
#   LOADER  what really runs PROBE (Wine for a Windows probe); without it the probe runs as it is
#
# Each case runs the wrapper with a loader script made in its own folder, which counts its calls
# and then does what the case names before, or instead of, handing over to LOADER.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/test_script_helpers.cmake")
dashboard_refresh_require_variables(wine_run_test WRAPPER PROBE GROUP WORK)

# What each stand-in loader does; "run" hands over to the real loader.
set(real "exec ${LOADER} \"$@\"")
set(loader_pass_through "${real}")
set(loader_drop_first_start "if [ ! -e dropped ]; then : >dropped; exit 1; fi\n${real}")
set(loader_drop_every_start "exit 1")
set(loader_exit_0_without_starting "exit 0")
set(loader_print_without_starting "echo 'err: could not load the program' >&2\nexit 1")
set(loader_report_unhandled_without_starting "echo 'wine: Unhandled page fault on read access to \
0000000000000000 at address 0000000000000000 (thread 0024), starting debugger...' >&2\nexit 5")
set(loader_show_overrides "echo \"WINEDLLOVERRIDES=$WINEDLLOVERRIDES\"\n${real}")
# As Wine's crash debugger may end it: Wine's report of the crash, then status 0.
set(loader_report_unhandled_exception "${LOADER} \"$@\"\necho 'wine: Unhandled page fault on \
write access to 0000000000000000 at address 0000000140001560 (thread 0024), starting debugger...' \
>&2\nexit 0")

set(probe "wine_run_probe[^ \n]*")
set(retry "wine_run[.]sh: ${probe} left no start marker and printed nothing \\(status [0-9]+\\): it ended before any code of its own ran. trying again")
set(problems "")
set(cases 0)

# expect(NAME LOADER behaviour STATUS status CALLS count [STDOUT regex] [STDERR regex]
#        [BEFORE_MAIN how] [RETRY_LOG regex] ARGS probe-argument...)
# Runs the wrapper with the loader `behaviour` on the probe, and checks the wrapper's exit status,
# how often the loader was called, and its output against the regular expressions (STDERR must
# match when given, and is otherwise empty). BEFORE_MAIN is the probe's WINE_RUN_PROBE_BEFORE_MAIN.
# With RETRY_LOG the wrapper is given a retry log, which must then match the regular expression
# (and is otherwise not written).
function(expect name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LOADER;STATUS;CALLS;STDOUT;STDERR;BEFORE_MAIN;RETRY_LOG"
    "ARGS")
  math(EXPR count "${cases} + 1")
  set(cases ${count} PARENT_SCOPE)
  set(folder "${WORK}/${name}")
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/loader" "#!/bin/sh\necho call >>calls\n${loader_${arg_LOADER}}\n")
  file(CHMOD "${folder}/loader" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(log_option "")
  if(DEFINED arg_RETRY_LOG)
    set(log_option --retry-log "${folder}/retries.log")
  endif()
  if(DEFINED arg_BEFORE_MAIN)
    set(ENV{WINE_RUN_PROBE_BEFORE_MAIN} "${arg_BEFORE_MAIN}")
  endif()
  execute_process(
    COMMAND /bin/sh "${WRAPPER}" ${log_option} "${folder}/loader" "${PROBE}" ${arg_ARGS}
    WORKING_DIRECTORY "${folder}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  unset(ENV{WINE_RUN_PROBE_BEFORE_MAIN})
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  set(calls 0)
  if(EXISTS "${folder}/calls")
    file(STRINGS "${folder}/calls" call_lines)
    list(LENGTH call_lines calls)
  endif()

  set(wrong "")
  if(NOT status STREQUAL arg_STATUS)
    string(APPEND wrong "  exit status ${status}, expected ${arg_STATUS}\n")
  endif()
  if(NOT calls EQUAL arg_CALLS)
    string(APPEND wrong "  the loader was called ${calls} times, expected ${arg_CALLS}\n")
  endif()
  if(DEFINED arg_STDOUT AND NOT out MATCHES "${arg_STDOUT}")
    string(APPEND wrong "  standard output does not match ${arg_STDOUT}\n")
  endif()
  if(DEFINED arg_STDERR)
    if(NOT err MATCHES "${arg_STDERR}")
      string(APPEND wrong "  standard error does not match ${arg_STDERR}\n")
    endif()
  elseif(NOT err STREQUAL "")
    string(APPEND wrong "  standard error is not empty\n")
  endif()
  if(DEFINED arg_RETRY_LOG)
    set(log "")
    if(EXISTS "${folder}/retries.log")
      file(READ "${folder}/retries.log" log)
    endif()
    if(NOT log MATCHES "${arg_RETRY_LOG}")
      string(APPEND wrong "  the retry log does not match ${arg_RETRY_LOG}:\n${log}")
    endif()
  endif()
  if(NOT wrong STREQUAL "")
    list(JOIN arg_ARGS " " shown)
    string(APPEND problems "${name} (loader: ${arg_LOADER}; probe: ${shown})\n${wrong}"
      "--- standard output:\n${out}--- standard error:\n${err}\n")
    set(problems "${problems}" PARENT_SCOPE)
  endif()
endfunction()

if(GROUP STREQUAL "never_started")
  expect(dropped_first_start_is_tried_again LOADER drop_first_start STATUS 0 CALLS 2
    STDOUT "^probe passed\n$" STDERR "^${retry} \\(2 of 3\\)\n$" ARGS pass)
  expect(try_again_is_in_the_retry_log LOADER drop_first_start STATUS 0 CALLS 2
    STDOUT "^probe passed\n$" STDERR "^${retry} \\(2 of 3\\)\n$"
    RETRY_LOG "^${retry} \\(2 of 3\\)\n$" ARGS pass)
  # Wine drops a start silently: a start without a marker that printed something, or that Wine
  # reports crashed, was not Wine's to drop, and stands.
  expect(start_that_printed_is_not_tried_again LOADER print_without_starting STATUS 1 CALLS 1
    STDOUT "^$"
    STDERR "^err: could not load the program\nwine_run[.]sh: ${probe} printed output but did not mark its start \\(status 1\\); not tried again\n$"
    ARGS pass)
  expect(start_reported_crashed_is_not_tried_again LOADER report_unhandled_without_starting
    STATUS 5 CALLS 1 STDOUT "^$"
    STDERR "^wine: Unhandled page fault [^\n]*\nwine_run[.]sh: ${probe} crashed before it marked its start \\(status 5\\); not tried again\n$"
    ARGS pass)
  expect(dropped_starts_fail_after_two_tries_again LOADER drop_every_start STATUS 125 CALLS 3
    STDOUT "^$" STDERR "^${retry} \\(2 of 3\\)\n${retry} \\(3 of 3\\)\nwine_run[.]sh: ${probe} left no start marker and printed nothing in 3 tries \\(last status 1\\): no code of its own ran. the run fails\n$"
    ARGS pass)
  expect(status_0_without_a_start_fails LOADER exit_0_without_starting STATUS 125 CALLS 3
    STDOUT "^$" STDERR "^${retry} \\(2 of 3\\)\n${retry} \\(3 of 3\\)\nwine_run[.]sh: ${probe} left no start marker and printed nothing in 3 tries \\(last status 0\\): no code of its own ran. the run fails\n$"
    ARGS pass)
  # A test script that checks standard error sees the program's alone, the note in its own output.
  set(folder "${WORK}/expect_run_without_the_note")
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/loader" "#!/bin/sh\n${loader_drop_first_start}\n")
  file(CHMOD "${folder}/loader" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(COMMAND ${CMAKE_COMMAND} -DEXIT_STATUS=0 "-DSTDOUT_REGEX=^probe passed\n$"
      "-DSTDERR_REGEX=^$" -P "${CMAKE_CURRENT_LIST_DIR}/../cmake/expect_run.cmake"
      -- /bin/sh "${WRAPPER}" "${folder}/loader" "${PROBE}" pass
    WORKING_DIRECTORY "${folder}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  math(EXPR cases "${cases} + 1")
  if(NOT status EQUAL 0 OR NOT out MATCHES "-- ${retry} \\(2 of 3\\)\n")
    string(APPEND problems "expect_run.cmake did not take the note out of standard error, or did "
      "not show it\n--- its output:\n${out}--- its errors:\n${err}\n")
  endif()
elseif(GROUP STREQUAL "started")
  file(REMOVE "${WORK}/starts")
  expect(passing_start_runs_once LOADER pass_through STATUS 0 CALLS 1 STDOUT "^probe passed\n$"
    RETRY_LOG "^$" ARGS pass)
  # A program that fails on every other start, silently: each failure stands.
  expect(first_of_every_other_start_fails LOADER pass_through STATUS 1 CALLS 1 STDOUT "^$"
    ARGS fail_every_other_start ../starts)
  expect(second_of_every_other_start_passes LOADER pass_through STATUS 0 CALLS 1 STDOUT "^$"
    ARGS fail_every_other_start ../starts)
  expect(third_of_every_other_start_fails LOADER pass_through STATUS 1 CALLS 1 STDOUT "^$"
    ARGS fail_every_other_start ../starts)
  expect(silent_exit_3_stands LOADER pass_through STATUS 3 CALLS 1 STDOUT "^$" ARGS exit_3)
  # Whatever overrides the caller gives, Wine's crash debugger is kept from starting.
  expect(crash_debugger_is_off LOADER show_overrides STATUS 0 CALLS 1
    STDOUT "^WINEDLLOVERRIDES=([^\n]*;)?winedbg[.]exe=d(;[^\n]*)?\nprobe passed\n$" ARGS pass)
elseif(GROUP STREQUAL "before_main")
  # A static constructor of the program's own, at any priority, runs after the start marker, so a
  # start that it ends is one that happened. One program, started ten times, whose constructor at
  # priority 101 or 100 ends every other start: five fail, untried again, and five pass.
  foreach(priority IN ITEMS 101 100)
    file(REMOVE "${WORK}/starts_at_${priority}")
    foreach(run RANGE 1 10)
      math(EXPR odd "${run} % 2")
      set(status 0)
      set(printed "^probe passed
$")
      if(odd)
        set(status 1)
        set(printed "^$")
      endif()
      expect(constructor_at_${priority}_start_${run} LOADER pass_through STATUS ${status} CALLS 1
        STDOUT "${printed}" RETRY_LOG "^$"
        BEFORE_MAIN fail_every_other_start_at_${priority}:../starts_at_${priority} ARGS pass)
    endforeach()
  endforeach()
  # Ten fresh programs whose first start a constructor of the default priority fails each fail,
  # untried again.
  foreach(run RANGE 1 10)
    expect(constructor_fails_first_start_${run} LOADER pass_through STATUS 1 CALLS 1 STDOUT "^$"
      BEFORE_MAIN fail_every_other_start:starts ARGS pass)
  endforeach()
  # One program, started again and again: each failing start stands, each other one passes.
  file(REMOVE "${WORK}/constructor_starts")
  foreach(run IN ITEMS 1 3)
    math(EXPR next "${run} + 1")
    expect(constructor_fails_start_${run} LOADER pass_through STATUS 1 CALLS 1 STDOUT "^$"
      BEFORE_MAIN fail_every_other_start:../constructor_starts ARGS pass)
    expect(constructor_passes_start_${next} LOADER pass_through STATUS 0 CALLS 1
      STDOUT "^probe passed\n$" BEFORE_MAIN fail_every_other_start:../constructor_starts ARGS pass)
  endforeach()
elseif(GROUP STREQUAL "unhandled_report")
  expect(unhandled_exception_with_status_0_fails LOADER report_unhandled_exception STATUS 70 CALLS 1
    STDOUT "^probe passed\n$"
    STDERR "^wine: Unhandled page fault [^\n]*\nwine_run[.]sh: Wine reported an unhandled exception in ${probe}, which ended with 0; the run fails\n$"
    ARGS pass)
elseif(GROUP STREQUAL "crashes")
  if(NOT DEFINED LOADER)
    message(FATAL_ERROR "wine_run_test: the crashes need a real LOADER")
  endif()
  # Each started, so none is tried again, and none passes. (Status 3 is abort's on Windows.)
  expect(write_through_null_fails LOADER pass_through STATUS 5 CALLS 1
    STDERR "^wine: Unhandled page fault on write access to 0+ [^\n]*\n$" ARGS write_through_null)
  expect(abort_fails LOADER pass_through STATUS 3 CALLS 1 ARGS abort)
  # A crash in a static constructor of the program's own, ten times: after the start marker, so
  # never tried again.
  foreach(run RANGE 1 10)
    expect(constructor_write_through_null_fails_${run} LOADER pass_through STATUS 5 CALLS 1
      STDOUT "^$" STDERR "^wine: Unhandled page fault on write access to 0+ [^\n]*\n$"
      BEFORE_MAIN write_through_null ARGS pass)
  endforeach()
  expect(throw_out_of_main_fails LOADER pass_through STATUS 3 CALLS 1
    STDERR "^terminate called after throwing an instance of 'std::runtime_error'\n  what\\(\\):  thrown out of main\n$"
    ARGS throw)
else()
  message(FATAL_ERROR "wine_run_test: no group '${GROUP}'")
endif()

dashboard_refresh_fail_on_problems("${problems}" "wine_run.sh did not behave as expected (above)")
message(STATUS "${cases} cases: wine_run.sh tries again only a start that never happened")
