/*
 * Common definitions of the libvexocore public headers.
 *
 * Every header of the library is plain C (C99 and later) and may be included
 * from C++; every declaration is marked VLIBC_API, which gives it default
 * visibility and C linkage.  Everything the library does not declare in these
 * headers is hidden.
 */
#ifndef VEXOCORE_DEFS_H
#define VEXOCORE_DEFS_H

#ifdef __cplusplus
#define VLIBC_BEGIN_DECLS extern "C" {
#define VLIBC_END_DECLS }
#else
#define VLIBC_BEGIN_DECLS
#define VLIBC_END_DECLS
#endif

/*
 * Records that hold a time_t or an off_t have them 64 bits wide on every
 * target.  On a 32-bit glibc target (i386) the library is built with
 * -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64, and so must be its callers:
 * `pkg-config --cflags vexocore` and the CMake target vexocore::vexocore
 * give both there.
 */
#include <limits.h>
#if defined(__GLIBC__) && defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4 &&                \
    !(defined(__USE_TIME_BITS64) && defined(__USE_FILE_OFFSET64))
#error "libvexocore needs -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 on a 32-bit target"
#endif

#if defined(__GNUC__) || defined(__clang__)
#define VLIBC_API __attribute__((visibility("default")))
#else
#define VLIBC_API
#endif

#endif
