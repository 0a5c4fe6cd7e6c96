# Installs a build into a fresh prefix and checks that the installed check executable runs from
# there on its own:
#   cmake -DBUILD_DIR=dir -DPREFIX=dir -DPROGRAM=bin/name
#         [-DREADELF=readelf -DLIBDIR=lib -DLIBRARY_NAME=name -DSONAME=name -DRUNPATH=path]
#         -P expect_installed_run.cmake
# The program runs with LD_LIBRARY_PATH unset, so only its own run path can find a shared library.
# With READELF (an ELF shared build) it also checks the installed files: LIBDIR/SONAME is a link
# to LIBDIR/LIBRARY_NAME, whose SONAME is SONAME; PROGRAM needs SONAME and has the run path
# RUNPATH.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH "${PREFIX}/${PROGRAM}" --gtest_brief=1
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed ${PROGRAM} exited with ${status}:\n${output}")
endif()
string(STRIP "${output}" output)
message(STATUS "${PREFIX}/${PROGRAM} ran:\n${output}")

if(NOT DEFINED READELF)
  return()
endif()

# readelf -d prints one line per dynamic entry, such as
#  0x000000000000000e (SONAME)             Library soname: [libname.so.1]
function(expect_dynamic_entry file entry value)
  execute_process(COMMAND "${READELF}" -d "${PREFIX}/${file}"
    RESULT_VARIABLE status OUTPUT_VARIABLE dynamic ERROR_VARIABLE dynamic)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} -d ${file} failed (${status}):\n${dynamic}")
  endif()
  string(REGEX MATCHALL "\\(${entry}\\)[^\n]*" lines "${dynamic}")
  set(values "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^[]*\\[(.*)\\]$" "\\1" line_value "${line}")
    list(APPEND values "${line_value}")
  endforeach()
  if(NOT value IN_LIST values)
    message(FATAL_ERROR "${file}: no ${entry} entry '${value}' (it has '${values}'):\n${dynamic}")
  endif()
  message(STATUS "${file}: ${entry} ${value}")
endfunction()

# The SONAME link and the file it names: libname.so.MAJOR -> libname.so.MAJOR.MINOR.PATCH.
set(soname_link "${PREFIX}/${LIBDIR}/${SONAME}")
file(REAL_PATH "${soname_link}" library)
get_filename_component(library_name "${library}" NAME)
if(NOT EXISTS "${library}" OR NOT library_name STREQUAL LIBRARY_NAME)
  message(FATAL_ERROR "${soname_link} should name the installed ${LIBRARY_NAME}, not ${library}")
endif()
expect_dynamic_entry("${LIBDIR}/${LIBRARY_NAME}" SONAME "${SONAME}")
expect_dynamic_entry("${PROGRAM}" NEEDED "${SONAME}")
expect_dynamic_entry("${PROGRAM}" RUNPATH "${RUNPATH}")
