# GoogleTest for the check executable and the unit tests, and the test run's Wine server in a
# cross build that runs its tests under Wine. Included only when DASHBOARD_REFRESH_BUILD_TESTS is
# on; the settings it reads are the top-level CMakeLists.txt's options.

# A cross build needs GoogleTest built for its target, so it builds it from source; a native build
# uses the installed package unless told otherwise.
if(DASHBOARD_REFRESH_GTEST_FROM_SOURCE)
  set(BUILD_GMOCK OFF CACHE BOOL "")
  set(INSTALL_GTEST OFF CACHE BOOL "")
  # Only matters to MSVC: use the DLL run time as the rest of the build does.
  set(gtest_force_shared_crt ON CACHE BOOL "")
  # Warnings are errors for this project's own targets only: GoogleTest's warnings under a
  # compiler it was not tried with are not this project's to fix.
  block()
    set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
    add_subdirectory(${DASHBOARD_REFRESH_GTEST_SOURCE_DIR}
      ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  endblock()
  # The names find_package(GTest) gives, so the rest of the build does not care which it got.
  # GoogleTest 1.11 and later define them itself.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Under Wine, CTest starts one wineserver before the first test (and before PRE_TEST discovery)
# and ends it after the last; wine_test_server.cmake says why. The same steps empty and then show
# the list of starts that cmake/wine_run.sh tried again during the run. The toolchain file finds both
# programs (mingw-w64-x86_64.cmake).
if(DASHBOARD_REFRESH_WINESERVER)
  set(wine_test_server "\"${CMAKE_COMMAND}\" \"-DWINE=${DASHBOARD_REFRESH_WINE}\"")
  string(APPEND wine_test_server " \"-DWINESERVER=${DASHBOARD_REFRESH_WINESERVER}\"")
  string(APPEND wine_test_server " \"-DRETRY_LOG=${DASHBOARD_REFRESH_WINE_RETRY_LOG}\"")
  set(wine_test_server_script "-P \"${CMAKE_CURRENT_LIST_DIR}/wine_test_server.cmake\"")
  file(WRITE "${CMAKE_BINARY_DIR}/CTestCustom.cmake"
    "set(CTEST_CUSTOM_PRE_TEST [[${wine_test_server} -DACTION=start ${wine_test_server_script}]])\n"
    "set(CTEST_CUSTOM_POST_TEST [[${wine_test_server} -DACTION=stop ${wine_test_server_script}]])\n")
endif()
