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
 * source or a destination inside the source string, or ERR_NOT_ENOUGH_MEMORY
 * for a source longer than INT_MAX bytes (nothing is written).
 */
VLIBC_API int VLIBCStrTrimSpace(char *szSrc, char *szDst);

/*
 * Trims the bytes of szSet (" \t\n\r" when null) from both ends of szSrc,
 * into szDst or in place as VLIBCStrTrimSpace; no quote rule.  Returns the
 * length of the result, or -1 with ERR_BAD_PARAMETERS for a null source or a
 * destination inside the source, or ERR_NOT_ENOUGH_MEMORY for a source
 * longer than INT_MAX bytes.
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
 * identical strings) or ERR_NOT_ENOUGH_MEMORY (strlen(szSrc) > cbMax, or
 * longer than INT_MAX; nothing is written).
 */
VLIBC_API int VLIBCStrDecodeColon(const char *szSrc, char *szDst, unsigned int cbMax);

/* ---- Growable string buffers ------------------------------------------- */

/*
 * A growable buffer is a heap block (from malloc, calloc or realloc, never a
 * stack or static array) together with its size in bytes, both kept by the
 * caller; a null pointer means no buffer yet where a function allows it.
 * These functions may replace the block by a larger one and then hand back
 * the new address and size: every pointer into the old block becomes
 * invalid.  Buffers returned or stored belong to the caller, who frees them
 * with free (or VLIBCStrPut).  A function that fails after releasing the
 * block says so by a null pointer: that block must not be freed again.
 */

/* A new heap string holding the printf-style formatted text; the caller frees
 * it.  Null with ERR_BAD_PARAMETERS (null format, logged), ERR_OUT_OF_MEMORY
 * or ERR_USAGE (the format cannot be formatted). */
VLIBC_API char *VLIBCStrGet(const char *format, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* Formats into the growable buffer buf of *size bytes (with a null buf: a new
 * 256-byte buffer, and size is not read and may be null), growing it straight
 * to the formatted length + 1 when the text does not fit.  Stores the final
 * size in *size (when size is not null) and the formatted length in *length
 * (when length is not null).  Returns the buffer holding the text (possibly
 * moved).  Null on failure, and then a buffer the call was given has been
 * freed: ERR_BAD_PARAMETERS (null format; buf given with a null size or a
 * size of 0; logged), ERR_OUT_OF_MEMORY, ERR_USAGE (the format cannot be
 * formatted). */
VLIBC_API char *VLIBCStrGetEx(char *buf, size_t *size, int *length, const char *format, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

/* Frees s when it is not null. */
VLIBC_API void VLIBCStrPut(char *s);

/* Appends text to the string in the growable buffer *buf of *size bytes.  A
 * null *buf (or a size of 0 or less) starts a new zero-filled buffer of at
 * least 1024 bytes; a full one grows by at least 1024 bytes.  A null or empty
 * text changes nothing.  text may lie in the buffer itself (appending a part
 * of what it holds), even when the buffer moves.  Returns 0, or -1: ERR_BAD_PARAMETERS for a null
 * buf or size address, ERR_OUT_OF_MEMORY when the buffer cannot be allocated or grown (a buffer
 * that could not grow stays as it was, with its size). */
VLIBC_API int VLIBCStrCat(char **buf, int *size, const char *text);

/* Joins the non-null entries of the count strings with separator into the
 * growable buffer *buf of *size bytes (a null *buf gets a new buffer);
 * null entries add no separator.  The whole buffer is zero-filled first;
 * entries may lie in that buffer (they are copied aside first).
 * Returns 0, or -1: ERR_BAD_PARAMETERS (null array, separator, buf or size
 * address, count < 1, *size < 1 with a buffer, nothing to join; logged),
 * ERR_OUT_OF_MEMORY (logged; a buffer that could not grow has been freed
 * and *buf is null). */
VLIBC_API int VLIBCStrJoin(const char **strings, int count, const char *separator, char **buf,
                           int *size);

/* Makes the data buffer *data of *size bytes hold at least need bytes: a null
 * *data gets a zero-filled block of exactly need bytes; a smaller one is
 * grown to exactly need (the added bytes are not cleared); a large enough
 * one is kept.  Returns 0, or -1: ERR_BAD_PARAMETERS (null data or size
 * address, need 0, a buffer with a size of 0), ERR_OUT_OF_MEMORY (logged; a
 * buffer that could not grow has been freed and *data is null). */
VLIBC_API int VLIBCCheckAndRealloc(void **data, size_t *size, size_t need);

/* realloc (malloc for a null block) that frees the block when it fails; a
 * size of 0 frees the block and returns null. */
VLIBC_API void *reallocf(void *block, size_t size);

/* Inserts text into base at point (from base up to its terminating NUL),
 * writing the result to out, or into base itself when out is null or equal
 * to base; size is that of out, or of base's buffer in place.  text may lie
 * where the result goes (a part of base, in place): it is copied aside
 * first.  Returns 1, or -1 with nothing written: ERR_BAD_PARAMETERS (null
 * base, point or text, negative size, point outside base),
 * ERR_NOT_ENOUGH_MEMORY (size less than strlen(base) + strlen(text) + 1),
 * ERR_OUT_OF_MEMORY (no room to copy an overlapping text aside). */
VLIBC_API int VLIBCStrInsert(char *base, char *point, const char *text, char *out, int size);

/* Inserts text just after the first occurrence of find in base, as
 * VLIBCStrInsert does.  Returns 1, 0 when find does not occur (whatever the
 * other arguments), -1: ERR_BAD_PARAMETERS for a null base or find, else
 * VLIBCStrInsert's errors. */
VLIBC_API int VLIBCStrInsertAfter(char *base, const char *find, const char *text, char *out,
                                  int size);

/* Inserts text just before the first occurrence of find in base, as
 * VLIBCStrInsert does.  Returns 1, 0 when find does not occur, -1:
 * ERR_BAD_PARAMETERS for a null base, find or text or a negative size
 * (checked before the search), else VLIBCStrInsert's errors. */
VLIBC_API int VLIBCStrInsertBefore(char *base, const char *find, const char *text, char *out,
                                   int size);

/* ---- Replacing, filtering, shell escaping and hex codes ---------------- */

struct SzList;

/*
 * Replaces the first occurrence of find in source by replacement, writing the
 * result to dest, or into source itself when dest is null; size is that of
 * dest, or of source's buffer in place.  An empty find matches at the start.
 * The three strings and dest may overlap (a replacement taken from the
 * source, a dest inside it): the result is as if each were copied first.
 * Returns 1 when replaced, 0 when find does not occur (nothing written), or
 * -1 with nothing written: ERR_BAD_PARAMETERS (null source, find or
 * replacement), ERR_NOT_ENOUGH_MEMORY (size is less than strlen(source) -
 * strlen(find) + strlen(replacement) + 1; tested before the search, so also
 * when find does not occur), ERR_OUT_OF_MEMORY (overlapping arguments and
 * no memory for the copy).
 */
VLIBC_API int VLIBCStrReplace(char *source, const char *find, const char *replacement, char *dest,
                              int size);

/* VLIBCStrReplace with the empty string as replacement; same results. */
VLIBC_API int VLIBCStrDelete(char *source, const char *find, char *dest, int size);

/*
 * Empties *list, then appends every field of the comma-separated text (as
 * VLIBCStrSep: empty fields kept, nothing trimmed) but those that are exactly
 * "nobody".  An empty text returns 0 and leaves the list as it was.  Returns
 * the list's item count, or -1: ERR_BAD_PARAMETERS (null handle, list or
 * text), or the error of the split.
 */
VLIBC_API int VLIBCStrNobodyFilter(const char *text, struct SzList **list);

/*
 * A small snprintf for shell command lines: writes the format to szOut (size
 * bytes, the last kept for the NUL; the buffer is zero-filled first) with
 * each %s argument as one single-quoted shell word (a single quote inside it
 * becomes '\'', a null string ''), %d and %u as numbers and %% as '%'; any
 * other conversion writes '' and takes no argument.  Given to sh -c, the
 * output yields each %s argument exactly as it was, whatever bytes it holds.
 * Returns the output's length, or -1: ERR_BAD_PARAMETERS (null szOut or
 * szFormat; logged), ERR_NOT_ENOUGH_MEMORY (the output needs more than
 * size - 1 bytes, or more than INT_MAX).  After ERR_NOT_ENOUGH_MEMORY the buffer holds a cut,
 * terminated prefix whose quotes may be open: it must never be run.
 */
VLIBC_API int VLIBCStrShEscape(char *szOut, size_t size, const char *szFormat, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

/*
 * Decodes pairs of uppercase hex digits ('0'-'9', 'A'-'F'; each pair may
 * follow one 'x') from hex into dest, of size bytes, and terminates it.  The
 * walk ends, without error, at a lowercase digit, any other byte or a lone
 * last digit: "x41x42" and "4142" give "AB", "41a2" gives "A", "0x41"
 * nothing.  Decoded bytes may be 0.  Returns the number of bytes decoded, or
 * -1 with nothing written: ERR_BAD_PARAMETERS (null or identical buffers),
 * ERR_NOT_ENOUGH_MEMORY (size less than strlen(hex) + 1).
 */
VLIBC_API int VLIBCStrHexCodeToString(const char *hex, char *dest, unsigned size);

/*
 * Writes each byte of source as two uppercase hex digits, high half first,
 * into dest of size bytes, and terminates it: "A\n" gives "410A".  Returns
 * 2 x strlen(source), or -1 with nothing written: ERR_BAD_PARAMETERS (null
 * or identical buffers), ERR_NOT_ENOUGH_MEMORY (size less than 2 x
 * strlen(source) + 1).
 */
VLIBC_API int VLIBCStringToHexCode(const char *source, char *dest, unsigned size);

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
