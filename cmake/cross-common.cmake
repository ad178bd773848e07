# Shared by the cross toolchain files: Debian 12's cross compiler for
# VEXO_CROSS_TRIPLET, and the target's libraries unpacked into a library root
# under build/ by scripts/cross-sysroot.sh (run here when the root is missing).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VEXO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VEXO_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VEXO_CROSS_DEBIAN_TRIPLET})

get_filename_component(VEXO_CROSS_ROOT ${CMAKE_CURRENT_LIST_DIR}/../build/sysroot-${VEXO_CROSS_ARCH} ABSOLUTE)
if(NOT EXISTS ${VEXO_CROSS_ROOT}/.vexo-sysroot)
  execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/../scripts/cross-sysroot.sh
    ${VEXO_CROSS_ARCH} ${VEXO_CROSS_ROOT} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make the ${VEXO_CROSS_ARCH} library root ${VEXO_CROSS_ROOT}")
  endif()
endif()

# The compiler brings its own C library and libstdc++; everything else
# (ICU, libcrypt, libdb1, GoogleTest) comes from the root.
set(CMAKE_FIND_ROOT_PATH ${VEXO_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(VEXO_CROSS_PKG_CONFIG_LIBDIR
  ${VEXO_CROSS_ROOT}/usr/lib/${VEXO_CROSS_DEBIAN_TRIPLET}/pkgconfig:${VEXO_CROSS_ROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${VEXO_CROSS_PKG_CONFIG_LIBDIR})
unset(ENV{PKG_CONFIG_PATH})
# Programs name the root's dynamic loader and library directories, so that
# they run with the root's C library (the host has none of the target's, or
# one of another version) and see the host's files as they are: qemu-user's
# library root (-L) would also show the root's /etc and /usr in place of the
# host's.  DT_RPATH rather than DT_RUNPATH: it also finds the libraries' own
# dependencies (ICU's data library, libstdc++).
set(VEXO_CROSS_LIBDIRS ${VEXO_CROSS_ROOT}/lib/${VEXO_CROSS_DEBIAN_TRIPLET}
  ${VEXO_CROSS_ROOT}/usr/lib/${VEXO_CROSS_DEBIAN_TRIPLET} ${VEXO_CROSS_ROOT}/lib)
string(REPLACE ";" ":" libdirs "${VEXO_CROSS_LIBDIRS}")
set(VEXO_CROSS_RUN_FLAGS
  "-Wl,--dynamic-linker=${VEXO_CROSS_ROOT}/lib/${VEXO_CROSS_LOADER} -Wl,--disable-new-dtags -Wl,-rpath,${libdirs}")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " ${VEXO_CROSS_RUN_FLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " ${VEXO_CROSS_RUN_FLAGS}")
# glibc's iconv modules are the target's too.
set(VEXO_CROSS_GCONV_PATH ${VEXO_CROSS_ROOT}/usr/lib/${VEXO_CROSS_DEBIAN_TRIPLET}/gconv)
