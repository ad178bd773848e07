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

/*
 * Reads the value of szKey from the key-value file szFile into szValue, a
 * buffer of cbValue bytes (szValue may be null when cbValue is 0: the size
 * query).  Scanning stops at the first key line, or, with bit 0x1 of flags,
 * goes on so that the last key line with a value wins.  A key line without a
 * value ('key=' or 'key') has no value; 'key=""' and 'key=  ' have the empty
 * string.
 *
 * Returns the size the value needs, its NUL included (at least 1), when a
 * value was found; 0 with ERR_KEY_NOT_FOUND when none was; -1 with
 * ERR_BAD_PARAMETERS (null file or key, negative flags, null buffer with a
 * non-zero size), ERR_OPEN_FAILED (the file cannot be opened) or
 * ERR_NOT_ENOUGH_MEMORY (the value does not fit; nothing of it is written).
 * With bit 0x1 a key line without a value is passed over: the value of the
 * last key line that has one is returned, or does not fit, as without it.
 */
VLIBC_API int VLIBCFileGetKeyValue(const char *szFile, const char *szKey, char *szValue,
                                   int cbValue, int flags);

/*
 * The key test: returns 1 when line holds szKey, else 0.  The line is cut in
 * place: the '=' that ends its key piece, and any '=' before the piece,
 * become NULs (a comment line is left as it is).  Returns 0 with
 * ERR_BAD_PARAMETERS for a null argument, and 0 without a code when no
 * scratch memory can be had.
 */
VLIBC_API int VLIBCILineKeyMatch(char *line, const char *szKey);

/*
 * Returns 1 when the value of szKey in szFile equals szExpected without
 * regard to case, 0 when it differs or on any failure (ERR_BAD_PARAMETERS
 * for a null string; otherwise the reader's code, e.g. ERR_OPEN_FAILED, or
 * ERR_NOT_ENOUGH_MEMORY for a value of 512 bytes or more), and iMissing
 * when the file has no value for the key.
 */
VLIBC_API int VLIBCFileCheckKeyValue(const char *szFile, const char *szKey, const char *szExpected,
                                     int iMissing);

/* Returns 1 when szPath names a regular file (links followed), else 0; sets no code. */
VLIBC_API int VLIBCFileExist(const char *szPath);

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
