# Cross-compiles for 64-bit big-endian Linux on IBM Z with Debian's g++-s390x-linux-gnu and runs the
# results under qemu-user's qemu-s390x, which CTest and gtest_discover_tests use as the
# cross-compiling emulator: the one target here whose bytes are stored most significant first.
#
# The programs link statically, so the emulator needs none of the target's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(s390x_triplet s390x-linux-gnu)
set(CMAKE_C_COMPILER ${s390x_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${s390x_triplet}-g++)

# Libraries and headers come from the target's sysroot only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${s390x_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(DASHBOARD_REFRESH_QEMU_S390X NAMES qemu-s390x qemu-s390x-static NO_CACHE)
if(DASHBOARD_REFRESH_QEMU_S390X)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${DASHBOARD_REFRESH_QEMU_S390X}")
else()
  message(WARNING "qemu-s390x not found (Debian: qemu-user): the tests can be built but not run")
endif()
