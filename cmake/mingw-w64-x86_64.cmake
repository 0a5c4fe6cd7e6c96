# Cross-compiles for 64-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-x86-64-posix) and runs
# the results under Wine, which CTest and gtest_discover_tests use as the cross-compiling emulator.
#
# The executables link statically, so Wine needs none of MinGW's runtime DLLs (libstdc++,
# libgcc_s, libwinpthread) on its path.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
# The -posix flavour: std::thread and std::mutex need its winpthreads threading model.
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# Libraries and headers come from the target's sysroot only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Debian installs the loader outside PATH unless the `wine` package is installed too.
find_program(DASHBOARD_REFRESH_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CACHE)
if(DASHBOARD_REFRESH_WINE)
  # Through wine_run.sh, which tries again a start that Wine dropped (it says how it tells), and
  # lists each try again in a file that the test run shows at its end (wine_test_server.cmake).
  set(DASHBOARD_REFRESH_WINE_RETRY_LOG "${CMAKE_BINARY_DIR}/Testing/wine_run_retries.log")
  set(CMAKE_CROSSCOMPILING_EMULATOR /bin/sh "${CMAKE_CURRENT_LIST_DIR}/wine_run.sh"
    --retry-log "${DASHBOARD_REFRESH_WINE_RETRY_LOG}" "${DASHBOARD_REFRESH_WINE}")
  # The test run keeps one server of this Wine alive from its first test to its last.
  get_filename_component(wine_dir "${DASHBOARD_REFRESH_WINE}" DIRECTORY)
  find_program(DASHBOARD_REFRESH_WINESERVER NAMES wineserver HINTS "${wine_dir}" NO_CACHE)
else()
  message(WARNING "wine64 not found: the Windows tests can be built but not run")
endif()
