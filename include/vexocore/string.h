/*
 * String utilities: tokenizing and trimming, growable heap buffers, replacing,
 * filtering, shell escaping and hex codes, and splitting strings into lists.
 *
 * Strings are NUL-terminated byte strings in any ASCII-compatible encoding;
 * only the bytes that a function names are special.  Where a destination may
 * be null, a null destination or one equal to the source means that the
 * source is changed in place.  Sizes of caller buffers count the terminating
 * NUL.
 */
#ifndef VEXOCORE_STRING_H
#define VEXOCORE_STRING_H

#include <vexocore/defs.h>

#include <stddef.h>

VLIBC_BEGIN_DECLS

/* ---- Tokenizing and trimming ------------------------------------------- */

/* ---- Growable string buffers ------------------------------------------- */

/* ---- Replacing, filtering, shell escaping and hex codes ---------------- */

/* ---- Splitting strings into lists -------------------------------------- */

VLIBC_END_DECLS

#endif
