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

#if defined(__GNUC__) || defined(__clang__)
#define VLIBC_API __attribute__((visibility("default")))
#else
#define VLIBC_API
#endif

#endif
