# 32-bit little-endian (the appliance's pointer and long sizes): Debian 12's
# i686 cross compiler.  Programs run natively, with the dynamic loader and
# the libraries of the library root named in them (the host has no i386 C
# library of the same version, and needs none).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VEXO_CROSS_ARCH i386)
set(VEXO_CROSS_TRIPLET i686-linux-gnu)
set(VEXO_CROSS_DEBIAN_TRIPLET i386-linux-gnu)
set(VEXO_CROSS_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
# 64-bit file offsets and time everywhere, as on the 64-bit targets; SSE
# arithmetic, because the x87 unit's extra precision changes where the
# hash's single-precision load factor crosses its limits.
set(flags "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 -msse2 -mfpmath=sse")
string(APPEND CMAKE_C_FLAGS_INIT " ${flags}")
string(APPEND CMAKE_CXX_FLAGS_INIT " ${flags}")
