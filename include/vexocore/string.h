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

/*
 * Returns the next non-empty token of the string at *ppszCursor, cut at any
 * byte of szDelim, or null when none is left.  The string is changed in
 * place: the delimiter that ends a token becomes a NUL and the cursor moves
 * past it; after the last token the cursor is null.  Runs of delimiters yield
 * no empty tokens.  A null cursor address, cursor or delimiter set gives null.
 * Sets no error code.
 */
VLIBC_API char *VLIBCStrTokIndex(char **ppszCursor, const char *szDelim);

/*
 * Trims TAB, LF, CR and SPACE from both ends of szSrc, then drops one pair of
 * enclosing double quotes (only when the trimmed text is at least two bytes
 * long and begins and ends with '"'; nothing inside is trimmed again).  The
 * result goes to szDst, or replaces szSrc when szDst is null or szSrc.
 * Returns the length of the result, or -1 with ERR_BAD_PARAMETERS for a null
 * source or a destination inside the source string (nothing is written).
 */
VLIBC_API int VLIBCStrTrimSpace(char *szSrc, char *szDst);

/*
 * Trims the bytes of szSet (" \t\n\r" when null) from both ends of szSrc,
 * into szDst or in place as VLIBCStrTrimSpace; no quote rule.  Returns the
 * length of the result, or -1 with ERR_BAD_PARAMETERS for a null source or a
 * destination inside the source.
 */
VLIBC_API int VLIBCStrTrim(char *szSrc, char *szDst, const char *szSet);

/*
 * Lower-cases szSrc byte by byte through tolower() of the current C locale,
 * into szDst of cbDst bytes, or in place when szDst is null.  reserved is not
 * examined.  Returns the lower-cased string (szDst, or szSrc in place), or
 * null with ERR_BAD_PARAMETERS (null source) or ERR_NOT_ENOUGH_MEMORY
 * (strlen(szSrc) + 1 > cbDst; nothing is written).
 */
VLIBC_API char *VLIBCStrCaseLower(char *szSrc, int reserved, char *szDst, unsigned int cbDst);

/*
 * Escapes every ':' of szSrc as ";," and every ';' as ";;" into szDst, which
 * must hold cbMax + 1 bytes: cbMax bounds the encoded length, the NUL not
 * counted.  Returns the encoded length, or -1 with ERR_BAD_PARAMETERS (null
 * or identical strings) or ERR_NOT_ENOUGH_MEMORY (encoding longer than cbMax;
 * szDst then holds an unterminated prefix).
 */
VLIBC_API int VLIBCStrEncodeColon(const char *szSrc, char *szDst, int cbMax);

/*
 * Reverses VLIBCStrEncodeColon into szDst (cbMax + 1 bytes).  A ';' that is
 * last or begins no known escape ends the decoding there (not an error).
 * Returns the decoded length, or -1 with ERR_BAD_PARAMETERS (null or
 * identical strings) or ERR_NOT_ENOUGH_MEMORY (strlen(szSrc) > cbMax;
 * nothing is written).
 */
VLIBC_API int VLIBCStrDecodeColon(const char *szSrc, char *szDst, unsigned int cbMax);

/* ---- Growable string buffers ------------------------------------------- */

/* ---- Replacing, filtering, shell escaping and hex codes ---------------- */

/* ---- Splitting strings into lists -------------------------------------- */

/*
 * The splitters append to the SzList of <vexocore/list.h> whose address they
 * are given (the list may move while it grows; it is never emptied first).
 * szText itself is never changed: they work on a private copy.  Each returns
 * -1 with ERR_BAD_PARAMETERS for a null text, delimiter set, list address or
 * list, with ERR_OUT_OF_MEMORY when the copy cannot be made, and with the
 * error of VLIBCSzListPush when a push fails (the pieces pushed before it
 * stay in the list).  Success leaves the error state as it was.
 */
struct SzList;

/*
 * Appends every non-empty token of szText cut at any byte of szDelim (as
 * VLIBCStrTokIndex yields them) and returns how many it appended.
 */
VLIBC_API int VLIBCStrTok(const char *szText, const char *szDelim, struct SzList **ppList);

/*
 * Appends every field of szText cut at each byte of szDelim, empty fields
 * included ("a,,b" gives "a", "" and "b"; "" gives one empty field), and
 * returns how many it appended.
 */
VLIBC_API int VLIBCStrSep(const char *szText, const char *szDelim, struct SzList **ppList);

/*
 * Splits "key = value" at its first '=' and appends the key and then the
 * value (all of the rest), each trimmed as by VLIBCStrTrimSpace (so one pair
 * of enclosing double quotes goes too).  Returns 0, or -1: ERR_BAD_PARAMETERS
 * with nothing appended when the trimmed key is empty or there is no '=';
 * when the value's push fails, the key stays appended.  An empty value is
 * appended as "".
 */
VLIBC_API int VLIBCStrSepPair(const char *szText, struct SzList **ppList);

VLIBC_END_DECLS

#endif
