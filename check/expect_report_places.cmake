# Runs the check executable with an XML report and fails unless the report places each scenario at
# its own definition: the file that defines it and the line of its SCENARIO(...).
#
#   cmake -DCHECK=path -DWORK=folder -DFILE_REGEX=re -DPLACES=name:line|... [-DEMULATOR=program...]
#         -P expect_report_places.cmake
#
#   FILE_REGEX  a regular expression that each scenario's file must match
#   PLACES      each scenario's name and line, in the order the report lists them
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/test_script_helpers.cmake")
dashboard_refresh_require_variables(expect_report_places CHECK WORK FILE_REGEX PLACES)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${EMULATOR} ${CHECK} --gtest_output=xml:report.xml
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the check exited with ${status}\n${err}")
endif()
file(READ "${WORK}/report.xml" report)

string(REGEX MATCHALL "<testcase name=\"[^\"]*\" file=\"[^\"]*\" line=\"[0-9]*\"" cases "${report}")
set(found "")
set(problems "")
foreach(case IN LISTS cases)
  string(REGEX MATCH "name=\"([^\"]*)\" file=\"([^\"]*)\" line=\"([0-9]*)\"" _ "${case}")
  list(APPEND found "${CMAKE_MATCH_1}:${CMAKE_MATCH_3}")
  if(NOT CMAKE_MATCH_2 MATCHES "${FILE_REGEX}")
    string(APPEND problems "${CMAKE_MATCH_1} is placed in ${CMAKE_MATCH_2}\n")
  endif()
endforeach()
list(JOIN found "|" found)
if(NOT found STREQUAL PLACES)
  string(APPEND problems "the report places the scenarios at\n  ${found}\nexpected\n  ${PLACES}\n")
endif()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${problems}--- the report:\n${report}")
endif()
