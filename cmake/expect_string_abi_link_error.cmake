# Links a program against the dashboard library twice, with the library's std::string layout and
# with libstdc++'s other one:
#   cmake -DCOMPILER=c++ "-DFLAGS=compile flags" "-DLINK_FLAGS=link flags" -DSOURCE=program.cxx
#         -DLIBRARY=library file -DWORK_DIR=dir -P expect_string_abi_link_error.cmake
# The first must link. The second (-D_GLIBCXX_USE_CXX11_ABI=0) must fail to link, and for the
# reason that matters: the dashboard symbols it asks for are not the library's. Under a standard
# library other than libstdc++ there is no other layout, and the test says it is skipped.
cmake_minimum_required(VERSION 3.25)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
file(MAKE_DIRECTORY "${WORK_DIR}")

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

# Compiles and links SOURCE with the extra flags given; sets status and output in the caller.
function(link_program name)
  execute_process(
    COMMAND "${COMPILER}" ${flags} ${ARGN} "${SOURCE}" "${LIBRARY}" ${link_flags}
      -o "${WORK_DIR}/${name}"
    RESULT_VARIABLE link_status OUTPUT_VARIABLE link_output ERROR_VARIABLE link_output)
  set(status "${link_status}" PARENT_SCOPE)
  set(output "${link_output}" PARENT_SCOPE)
endfunction()

link_program(matching)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the program built as the library was does not link (${status}):\n${output}")
endif()
message(STATUS "built as the library was: links")

link_program(mismatched -D_GLIBCXX_USE_CXX11_ABI=0)
if(status EQUAL 0)
  message(FATAL_ERROR "the program built with the other std::string layout links against the "
    "library: it would misread every card at run time")
endif()
# GNU ld: undefined reference to `dashboard::...'; lld: undefined symbol: dashboard::...
if(NOT output MATCHES "undefined (reference to|symbol:) [`']?dashboard::")
  message(FATAL_ERROR "the program built with the other std::string layout fails, but not for "
    "want of the library's dashboard symbols:\n${output}")
endif()
string(REGEX MATCH "undefined [^\n]*dashboard::[^\n]*" first_missing "${output}")
message(STATUS "built with the other std::string layout: fails to link, ${first_missing}")
