# Builds two targets of one program that uses the dashboard library: MATCHING, compiled as the
# library was, and MISMATCHED, compiled with libstdc++'s other std::string layout
# (-D_GLIBCXX_USE_CXX11_ABI=0):
#   cmake -DBUILD_DIR=dir -DCONFIG=config -DMATCHING=target -DMISMATCHED=target
#         -DCOMPILER=c++ "-DFLAGS=compile flags" -DSOURCE=program.cpp
#         -P expect_string_abi_link_error.cmake
# MATCHING must build. MISMATCHED must fail to link, and for the reason that matters: the
# dashboard symbols it asks for are not the library's. COMPILER, FLAGS and SOURCE only tell
# whether the standard library is libstdc++; under any other there is no second layout, and the
# test says it is skipped.
cmake_minimum_required(VERSION 3.25)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(COMMAND "${COMPILER}" ${flags} -E -dM -x c++ "${SOURCE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE macros ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not preprocess ${SOURCE} (${status}):\n${errors}")
endif()
if(NOT macros MATCHES "#define __GLIBCXX__ ")
  message(STATUS "skipped: the standard library is not libstdc++, which alone has a second "
    "std::string layout")
  return()
endif()

# Builds `target`; sets status and output in the caller.
function(build target)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --config "${CONFIG}" --target "${target}"
    RESULT_VARIABLE build_status OUTPUT_VARIABLE build_output ERROR_VARIABLE build_output)
  set(status "${build_status}" PARENT_SCOPE)
  set(output "${build_output}" PARENT_SCOPE)
endfunction()

build("${MATCHING}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${MATCHING}, built as the library was, does not build (${status}):\n"
    "${output}")
endif()
message(STATUS "built as the library was: links")

build("${MISMATCHED}")
if(status EQUAL 0)
  message(FATAL_ERROR "${MISMATCHED}, built with the other std::string layout, links against the "
    "library: it would misread every card at run time")
endif()
# GNU ld: undefined reference to `dashboard::...'; lld: undefined symbol: dashboard::...
if(NOT output MATCHES "undefined (reference to|symbol:) [`']?dashboard::")
  message(FATAL_ERROR "${MISMATCHED}, built with the other std::string layout, fails, but not "
    "for want of the library's dashboard symbols:\n${output}")
endif()
string(REGEX MATCH "undefined [^\n]*dashboard::[^\n]*" first_missing "${output}")
message(STATUS "built with the other std::string layout: fails to link, ${first_missing}")
