# Builds the README's example against an installed copy of this build and checks that it prints
# what the README says it prints:
#   cmake -DREADME=README.md -DBUILD_DIR=dir -DWORK=dir -DGENERATOR=name [-DMAKE_PROGRAM=path]
#         -DCOMPILER=path [-DFLAGS=flags] [-DLINKER_FLAGS=flags] [-DBUILD_TYPE=type]
#         -P expect_readme_example.cmake
# In the README's section "Use it in your application" it takes the first ```cmake block (the
# consumer's CMakeLists.txt, below a cmake_minimum_required and a project line), the first ```cpp
# block (its main.cpp) and the first plain ``` block after that (the output). The example is built
# with warnings as errors and with GoogleTest and Google Benchmark hidden, since a consumer needs
# neither; it runs with LD_LIBRARY_PATH unset, so a shared build's libraries are found through the
# installed package alone.
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
set(heading "\n## Use it in your application\n")
string(FIND "${readme}" "${heading}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no section '${heading}'")
endif()
string(SUBSTRING "${readme}" ${start} -1 section)
string(LENGTH "${heading}" heading_length)
string(SUBSTRING "${section}" ${heading_length} -1 rest)
string(FIND "${rest}" "\n## " end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${rest}" 0 ${end} section)
endif()

# Sets `out` to the body of the first block that opens with `fence` at or after `from` in the
# section, and `out_end` to where that block ends.
function(fenced_block out fence from)
  string(SUBSTRING "${section}" ${from} -1 text)
  string(FIND "${text}" "\n${fence}\n" open)
  if(open EQUAL -1)
    message(FATAL_ERROR "no ${fence} block in the README's section '${heading}'")
  endif()
  string(LENGTH "\n${fence}\n" fence_length)
  math(EXPR body_start "${open} + ${fence_length}")
  string(SUBSTRING "${text}" ${body_start} -1 text)
  string(FIND "${text}" "\n```" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "the README's ${fence} block after ${from} is not closed")
  endif()
  string(SUBSTRING "${text}" 0 ${close} body)
  math(EXPR block_end "${from} + ${body_start} + ${close} + 4")
  set(${out} "${body}\n" PARENT_SCOPE)
  set(${out}_end ${block_end} PARENT_SCOPE)
endfunction()
fenced_block(consumer_cmake "```cmake" 0)
fenced_block(main_cpp "```cpp" 0)
fenced_block(expected_output "```" ${main_cpp_end})

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/source/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.25)\nproject(readme_example LANGUAGES CXX)\n${consumer_cmake}")
file(WRITE "${WORK}/source/main.cpp" "${main_cpp}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()
run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK}/prefix")
set(configure -S "${WORK}/source" -B "${WORK}/build" -G "${GENERATOR}"
  "-DCMAKE_PREFIX_PATH=${WORK}/prefix" "-DCMAKE_CXX_COMPILER=${COMPILER}"
  "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
  "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
if(MAKE_PROGRAM)
  list(APPEND configure "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
run("configuring the README's example" "${CMAKE_COMMAND}" ${configure})
run("building the README's example" "${CMAKE_COMMAND}" --build "${WORK}/build")

execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH "${WORK}/build/app"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README's example exited with ${status}:\n${output}${errors}")
endif()
if(NOT output STREQUAL expected_output)
  message(FATAL_ERROR
    "the README's example printed\n${output}the README says it prints\n${expected_output}")
endif()
message(STATUS "the README's example printed what the README says:\n${output}")
