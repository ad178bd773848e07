/*
 * Configuration files and file-system helpers: key-value files, named lock
 * files, safe replacement through temporary files, section files, line-
 * oriented text files and file metadata.
 *
 * A key-value file is a text file of lines such as 'maxdisks="12"'.  A line
 * whose first byte is '#' or ';' is a comment.  The key of a line is its
 * first non-empty '='-piece, trimmed of TAB, LF, CR and SPACE and stripped of
 * one pair of enclosing double quotes, compared byte for byte; its value is
 * the rest of the line after that '=', trimmed and unquoted the same way.
 * Readers take no lock.  Writers never edit a file in place: they write a
 * temporary copy in the same directory, flush and sync it, give it the old
 * owner and mode and rename it over the file, so a reader sees either the
 * whole old file or the whole new one.
 */
#ifndef VEXOCORE_FILE_H
#define VEXOCORE_FILE_H

#include <vexocore/defs.h>

#include <stdio.h>

VLIBC_BEGIN_DECLS

/* ---- Key-value file reads ---------------------------------------------- */

/* ---- Named file locks -------------------------------------------------- */

/* ---- Temporary files and safe replacement ------------------------------ */

/* ---- Key-value file writes --------------------------------------------- */

/* ---- Bulk key-value operations ----------------------------------------- */

/* ---- Section file reads and writes ------------------------------------- */

/* ---- Line matching, reads and edits ------------------------------------ */

/* ---- Commenting, inversion and BOM stripping --------------------------- */

/* ---- File metadata and directory helpers ------------------------------- */

VLIBC_END_DECLS

#endif
