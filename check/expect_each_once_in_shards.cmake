# Runs the check executable as a test runner shards it, in 1 to 5 shards, and fails unless every
# shard passes and the shards of each layout together run each expected scenario exactly once.
#
#   cmake -DCHECK=path -DEXPECTED=a|b|c [-DFILTER=pattern] [-DEMULATOR=program...]
#         -P expect_each_once_in_shards.cmake
#
#   EXPECTED  the full names of the scenarios that the filter selects, separated by "|"
#   FILTER    a --gtest_filter value; all scenarios when not given
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/test_script_helpers.cmake")
dashboard_refresh_require_variables(expect_each_once_in_shards CHECK EXPECTED)
string(REPLACE "|" ";" expected "${EXPECTED}")
list(SORT expected)
set(arguments --gtest_print_time=0)
if(DEFINED FILTER)
  list(APPEND arguments "--gtest_filter=${FILTER}")
endif()

set(problems "")
foreach(total RANGE 1 5)
  set(ran "")
  math(EXPR last "${total} - 1")
  foreach(index RANGE 0 ${last})
    set(ENV{GTEST_TOTAL_SHARDS} ${total})
    set(ENV{GTEST_SHARD_INDEX} ${index})
    execute_process(COMMAND ${EMULATOR} ${CHECK} ${arguments}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "\r\n" "\n" out "${out}")
    if(NOT status STREQUAL "0")
      string(APPEND problems "shard ${index} of ${total}: exit status ${status}\n${out}${err}\n")
    endif()
    string(REGEX MATCHALL "\n\\[       OK \\] [^\n]*" passed "\n${out}")
    list(TRANSFORM passed REPLACE "^\n\\[       OK \\] " "")
    list(APPEND ran ${passed})
  endforeach()
  list(SORT ran)
  if(NOT ran STREQUAL expected)
    string(REPLACE ";" "\n  " ran "${ran}")
    string(APPEND problems "${total} shards together ran\n  ${ran}\n")
  endif()
endforeach()
unset(ENV{GTEST_TOTAL_SHARDS})
unset(ENV{GTEST_SHARD_INDEX})

if(NOT problems STREQUAL "")
  string(REPLACE ";" "\n  " shown "${expected}")
  message(FATAL_ERROR "${problems}expected each of these once:\n  ${shown}")
endif()
