# Cross-compiles for 32-bit x86 Linux with Debian's g++-i686-linux-gnu: a target with 32-bit words
# and pointers and no 128-bit integers. The programs link statically, so the build machine's
# x86-64 kernel runs them directly, without the target's libraries installed where its loader
# would look for them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(i686_triplet i686-linux-gnu)
set(CMAKE_C_COMPILER ${i686_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${i686_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${i686_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
