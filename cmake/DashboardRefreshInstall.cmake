# The install rules and the exported CMake package: the five libraries with their headers, the
# DashboardRefreshTargets export under the DashboardRefresh:: namespace, the package's config and
# version files, and the check executable when it is built. Included when DASHBOARD_REFRESH_INSTALL
# is on, after every component, since it names their targets.
include(CMakePackageConfigHelpers)

set(config_dir "${CMAKE_INSTALL_LIBDIR}/cmake/DashboardRefresh")
install(TARGETS dashboard_refresh_refresh dashboard_refresh_text_table dashboard_refresh_dashboard
  dashboard_refresh_session dashboard_refresh_runner
  EXPORT DashboardRefreshTargets
  FILE_SET HEADERS DESTINATION "${DASHBOARD_REFRESH_INCLUDEDIR}"
)
install(EXPORT DashboardRefreshTargets
  NAMESPACE DashboardRefresh::
  DESTINATION "${config_dir}"
)
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/DashboardRefreshConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/DashboardRefreshConfig.cmake"
  INSTALL_DESTINATION "${config_dir}"
)
# Any 1.x satisfies find_package(DashboardRefresh 1.0).
write_basic_package_version_file("${PROJECT_BINARY_DIR}/DashboardRefreshConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion
)
install(FILES
  "${PROJECT_BINARY_DIR}/DashboardRefreshConfig.cmake"
  "${PROJECT_BINARY_DIR}/DashboardRefreshConfigVersion.cmake"
  DESTINATION "${config_dir}"
)

if(NOT TARGET dashboard_refresh_check)
  return()
endif()

# An installed shared build finds its libraries by a path relative to the executable, so the
# prefix can be anywhere and moved. Windows finds them beside the executable instead.
get_target_property(dashboard_type dashboard_refresh_dashboard TYPE)
if(dashboard_type STREQUAL "SHARED_LIBRARY" AND NOT WIN32)
  file(RELATIVE_PATH libdir_from_bindir
    "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
  if(APPLE)
    set(executable_dir "@loader_path")
  else()
    set(executable_dir "$ORIGIN")
  endif()
  set_target_properties(dashboard_refresh_check PROPERTIES
    INSTALL_RPATH "${executable_dir}/${libdir_from_bindir}")
endif()
install(TARGETS dashboard_refresh_check)

# Installs this build into a prefix under the build folder and runs the check executable from
# there, with no path to the build's libraries; for a shared build it also reads the versioned
# library name and the run path off the installed files.
if(NOT DASHBOARD_REFRESH_BUILD_TESTS OR CMAKE_CROSSCOMPILING)
  return()
endif()
set(elf_checks "")
if(dashboard_type STREQUAL "SHARED_LIBRARY" AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(expected_soname_base
    "${CMAKE_SHARED_LIBRARY_PREFIX}dashboard_refresh_dashboard${CMAKE_SHARED_LIBRARY_SUFFIX}")
  set(elf_checks "-DREADELF=${CMAKE_READELF}" "-DLIBDIR=${CMAKE_INSTALL_LIBDIR}"
    "-DLIBRARY_NAME=${expected_soname_base}.${PROJECT_VERSION}"
    "-DSONAME=${expected_soname_base}.${PROJECT_VERSION_MAJOR}"
    "-DRUNPATH=$ORIGIN/${libdir_from_bindir}")
endif()
add_test(NAME install.check_runs_from_its_prefix
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DPREFIX=${PROJECT_BINARY_DIR}/install-test
    "-DPROGRAM=${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:dashboard_refresh_check>"
    ${elf_checks}
    -P ${CMAKE_CURRENT_LIST_DIR}/expect_installed_run.cmake)
# Each install writes the build's install_manifest.txt, so the tests that install take turns.
set_tests_properties(install.check_runs_from_its_prefix PROPERTIES
  TIMEOUT ${DASHBOARD_REFRESH_TEST_TIMEOUT} RESOURCE_LOCK dashboard_refresh_install_manifest)

# The README's example, built against this build installed into a prefix of its own and run:
# the install rules, the exported package and the public headers are what an application uses, so
# the example is tried against those rather than the build's own targets. Two builds, hence a
# timeout of its own.
add_test(NAME readme.example_runs_against_the_installed_package
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK=${PROJECT_BINARY_DIR}/readme-example
    "-DGENERATOR=${CMAKE_GENERATOR}" "-DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}"
    "-DCOMPILER=${CMAKE_CXX_COMPILER}" "-DFLAGS=${CMAKE_CXX_FLAGS}"
    "-DLINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}" "-DBUILD_TYPE=${CMAKE_BUILD_TYPE}"
    -P ${CMAKE_CURRENT_LIST_DIR}/expect_readme_example.cmake)
set_tests_properties(readme.example_runs_against_the_installed_package PROPERTIES
  TIMEOUT 120 RESOURCE_LOCK dashboard_refresh_install_manifest)
