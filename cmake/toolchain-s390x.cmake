# 64-bit big-endian: Debian 12's s390x cross compiler; programs run under
# qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VEXO_CROSS_ARCH s390x)
set(VEXO_CROSS_TRIPLET s390x-linux-gnu)
set(VEXO_CROSS_DEBIAN_TRIPLET s390x-linux-gnu)
set(VEXO_CROSS_LOADER ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x)
