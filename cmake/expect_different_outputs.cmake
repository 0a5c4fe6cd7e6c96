# Runs PROGRAM twice and fails unless both runs succeed, print something, and print different
# things. For a program whose output depends on a random draw made once per process.
#
#   cmake -DPROGRAM=path [-DARGUMENT=argument] [-DEMULATOR=wine64] -P expect_different_outputs.cmake
#
# A cmake -P script is not run through the cross-compiling emulator, so a cross build passes it as
# EMULATOR (a list: the program and its arguments).
include("${CMAKE_CURRENT_LIST_DIR}/test_script_helpers.cmake")
dashboard_refresh_require_variables(expect_different_outputs PROGRAM)

foreach(run IN ITEMS first second)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGUMENT}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output_${run}
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${run} run of ${PROGRAM} failed: ${status}")
  endif()
  if(output_${run} STREQUAL "")
    message(FATAL_ERROR "${run} run of ${PROGRAM} printed nothing")
  endif()
endforeach()

message(STATUS "first run: ${output_first}; second run: ${output_second}")
if(output_first STREQUAL output_second)
  message(FATAL_ERROR "both runs printed ${output_first}: the per-process random draw repeated")
endif()
