/*
 * Unicode and code pages: the system locale and its collator, code-page
 * conversion, operations on UTF-8 strings and Punycode.
 *
 * The library compares and upper-cases text in one process-wide locale, the
 * system locale.  Its name is empty (ICU's root locale, a language-neutral
 * collation and case mapping) unless the build fills it with one of the
 * supported names "", "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JP",
 * "ko_KR", "pt_BR", "zh__PINYIN" and "zh_TW_STROKE"; the process's own locale
 * settings (LANG, LC_*) play no part.  The collator of that locale is opened
 * on first use and kept, in pucollSysCollator, until VLIBCUnicodeReInitLocale
 * or the end of the process.
 *
 * Threads: every function here may be called from several threads at once.
 * The locale check, the collator and the upper-case tables are set up once
 * and published atomically; ICU only reads a collator to compare, so the
 * threads share it.  VLIBCUnicodeReInitLocale may run while other threads
 * compare: the collator it takes out of use stays open (see there).  The
 * exported iGotSysLocale and pucollSysCollator are written atomically by
 * the library; a caller that reads them directly races with those writes,
 * and one that changes the collator it gets (ucol_setAttribute) changes it
 * for every thread.
 *
 * UTF-8 as the byte-level functions (VLIBCUnicodeIsUTF8,
 * VLIBCUnicodeUTF8ForwardNChar) read it: a lead byte 110xxxxx, 1110xxxx,
 * 11110xxx, 111110xx or 1111110x is followed by 1 to 5 continuation bytes
 * 10xxxxxx; overlong forms and surrogates are not refused there.  The
 * functions that go through ICU's UTF-16 (counting, upper-casing, comparing)
 * accept only standard UTF-8 (at most 4 bytes, no surrogates, no overlong
 * forms) and fail on anything else.
 */
#ifndef VEXOCORE_UNICODE_H
#define VEXOCORE_UNICODE_H

#include <vexocore/defs.h>

#include <stddef.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/utypes.h>

VLIBC_BEGIN_DECLS

/* ---- Locale and collation ---------------------------------------------- */

/* 0 until the system locale name has been found valid, then 1. */
VLIBC_API extern int iGotSysLocale;

/* The collator of the system locale once it was opened, else null.  It
 * belongs to the library: callers use it but never close it; it becomes
 * invalid when VLIBCUnicodeReInitLocale closes it. */
VLIBC_API extern UCollator *pucollSysCollator;

/* Validates the system locale name against the supported names (once, or
 * again when force is non-zero) and stores the address of the process-wide
 * name in *name (when name is not null; the name is never freed).  Returns 1
 * when the name is valid, -1 with ERR_KEY_NOT_FOUND when it is not one of the
 * supported names (iGotSysLocale is then left as it was). */
VLIBC_API int VLIBCUnicodeIGetLocale(int force, const char **name);

/* Returns the collator of the system locale, opening it on first use.  Null
 * when the locale name is not valid (ERR_KEY_NOT_FOUND) or ICU cannot open
 * the collator (ERR_OPEN_FAILED; the next call tries again). */
VLIBC_API UCollator *VLIBCUnicodeIOpenCollator(void);

/* Placeholders that callers may pair around comparisons: they do nothing
 * (the collator stays open) and return 1. */
VLIBC_API int VLIBCUnicodeOpenCollator(void);
VLIBC_API int VLIBCUnicodeCloseCollator(void);

/* Forgets the validation of the locale name and takes the collator out of
 * use; the next use validates the name again and opens a new collator.
 * Returns 1.  May run while other threads compare: the old collator is
 * kept open, not closed, for the life of the process (another thread may
 * still be comparing with it), so each call that finds a collator keeps
 * one more. */
VLIBC_API int VLIBCUnicodeReInitLocale(void);

/* ---- Code-page conversion ---------------------------------------------- */

/*
 * A code page is named by a number from 0 to 35: 0 UTF-8, 1 UTF-16 (read
 * with its byte-order mark), 2 to 18 the Windows code pages and 19 to 35
 * their Mac counterparts (the Mac code page of Windows code page n is
 * n + 17):
 *
 *    2 English (OEM 437)          11 Korean (949)
 *    3 Greek (OEM 737)            12 Chinese, traditional (950)
 *    4 Western European (850)     13 Central European (1250)
 *    5 Latin 2 (852)              14 Cyrillic (1251)
 *    6 Turkish (857)              15 Western European (1252)
 *    7 Icelandic (861)            16 Greek (1253)
 *    8 Cyrillic (866)             17 Turkish (1254)
 *    9 Japanese (932)             18 Arabic (1256)
 *   10 Chinese, simplified (936)
 *
 *   19, 21, 22, 24, 30, 32 Mac Roman with the euro sign; 20, 33 Mac Greek;
 *   23, 34 Mac Turkish; 25, 31 Mac Cyrillic; 26 Mac Japanese; 27 Mac
 *   Chinese, simplified; 28 Mac Korean; 29 Mac Chinese, traditional;
 *   35 Mac Arabic.
 *
 * The tables of 2 to 9, 26 to 29 and 35 are files installed with the
 * library (in LIBDIR/vexocore/cnv, or in vexocore/cnv beside the library's
 * file when it was installed into another prefix); the environment variable
 * VEXOCORE_CNV_DIR names another directory instead (ignored in set-user-ID
 * and set-group-ID programs).  Pages 2 to 9 are Microsoft's tables of those
 * code pages.
 *
 * Each converter is opened on first use and kept in a process-wide cache
 * for the life of the process; converters are never closed.  An ICU
 * converter keeps conversion state, so the cached ones only serve as
 * models: each thread converts with clones of its own, made on its first
 * use of a code page and closed when the thread ends, and
 * VLIBCUnicodeIOpenConvertor returns the calling thread's.  Conversions
 * may therefore run in several threads at once; a converter handed out
 * must not be passed to another thread.  A child process after fork
 * inherits the cache and the forking thread's clones and may go on
 * converting with them; opening a converter or a clone takes an ICU lock,
 * which a child of a parent with several threads may find held.
 *
 * Destination rule of the three string conversions: size counts the
 * terminator.  A size of 0 only measures (destination may be null and
 * nothing is written).  With a size above 0 the result and its NUL are
 * copied when its length is less than size; otherwise destination becomes
 * the empty string.  Either way the full length is returned, so a result of
 * at least size means "nothing written, length + 1 bytes needed".
 *
 * A character that code page 2 to 35 lacks becomes '?' (0x3F), as Windows
 * writes it, on every one of those pages; text that is not well-formed in
 * its code page (UTF-8 that ICU refuses, for one) fails with ERR_UNKNOWN.
 */

/* The calling thread's converter of code page n, opened on first use, or
 * null: ERR_BAD_PARAMETERS for n outside 0 to 35, ERR_OPEN_FAILED when it
 * cannot be opened (the next call tries again).  The converter belongs to
 * the library and to this thread: never close it, and use it in this thread
 * only (it is closed when the thread ends). */
VLIBC_API UConverter *VLIBCUnicodeIOpenConvertor(int n);

/* Beyond the appliance's interface: where the table of code page n comes
 * from, for a report of a converter that cannot be opened.  For a table
 * installed with the library, "NAME.cnv (looked for in DIR)" or "NAME.cnv
 * (looked for in DIR and DIR)", the directories in the order they are tried;
 * for a converter of ICU's own data the empty string.  Under the destination
 * rule above; returns the length.  -1 with ERR_BAD_PARAMETERS for n outside
 * 0 to 35, a negative size or a size above 0 with a null destination. */
VLIBC_API int VLIBCUnicodeConvertorTable(int n, char *destination, int size);

/* Placeholders that callers may pair around conversions: they do nothing
 * (converters stay cached) and return 1. */
VLIBC_API int VLIBCUnicodeOpenConvertor(void);
VLIBC_API int VLIBCUnicodeCloseConvertor(void);

/*
 * The code page of a language of the appliance's code-page setting ("enu",
 * "ger", "jpn", "utf8", ..., compared without regard to case).  kind 1 gives
 * the language's Windows code page (125x or the CJK one), 2 its other
 * Windows code page, 3 the Mac code page (kind 1 + 17; 17 for "utf8"), 4 the
 * same as 1 (for the media-service setting).  Returns the code-page number;
 * -1 without an error code when the language is unknown; -1 with
 * ERR_BAD_PARAMETERS (logged) for a null name, or for a kind outside 1 to 4
 * when the language is known.
 */
VLIBC_API int VLIBCCodepageValueParse(int kind, const char *name);

/* Converts the NUL-terminated source from code page n to UTF-8 under the
 * destination rule and returns the length of the UTF-8 result.  -1 with
 * ERR_BAD_PARAMETERS (null source, negative size, size > 0 with a null
 * destination, n outside 0 to 35), ERR_OPEN_FAILED, ERR_OUT_OF_MEMORY or
 * ERR_UNKNOWN (ICU refused the text). */
VLIBC_API int VLIBCUnicodeStrCPToUTF8(int n, const char *source, char *destination, int size);

/* Converts the NUL-terminated UTF-8 source to code page n under the
 * destination rule and returns the length in bytes of the result.  Code
 * page 1 is written with a byte-order mark, in the machine's byte order
 * (FF FE on a little-endian machine, FE FF on a big-endian one).  Errors as
 * VLIBCUnicodeStrCPToUTF8; ERR_UNKNOWN also for source that is not standard
 * UTF-8. */
VLIBC_API int VLIBCUnicodeStrUTF8ToCP(int n, const char *source, char *destination, int size);

/* Converts UTF-16 bytes that begin with a byte-order mark (FF FE little-
 * endian, FE FF big-endian) and end with a 16-bit zero to UTF-8 under the
 * destination rule, and returns the length of the UTF-8 result.  Unpaired
 * surrogates become U+FFFD.  -1 with ERR_BAD_PARAMETERS (as above),
 * ERR_OPEN_FAILED, ERR_OUT_OF_MEMORY (also for a source without a byte-order
 * mark, which is refused) or ERR_UNKNOWN. */
VLIBC_API int VLIBCUnicodeStrUTF16ToUTF8(const unsigned char *source, char *destination, int size);

/* ---- UTF-8 string operations ------------------------------------------- */

/* 1 when s (NUL-terminated) is well-formed in the byte-level reading above,
 * or when s is null; 0 when it holds a lone continuation byte, 0xFE, 0xFF, or
 * a lead byte not followed by exactly its continuation bytes (a NUL cuts a
 * sequence short).  Sets no error code. */
VLIBC_API int VLIBCUnicodeIsUTF8(const char *s);

/* The number of code points of s (a surrogate pair counts once), or -1:
 * ERR_BAD_PARAMETERS for a null s, ERR_OUT_OF_MEMORY when no work buffer
 * could be had, ERR_UNKNOWN when ICU refuses s (not standard UTF-8). */
VLIBC_API int VLIBCUnicodeUTF8StrCountChar(const char *s);

/* The position in s after n characters, or the terminating NUL when s has
 * fewer.  A lead byte takes up to its number of continuation bytes with it;
 * any other byte, and a sequence cut short, counts as one character, so
 * malformed input never fails.  Null with ERR_BAD_PARAMETERS for a null s or
 * n <= 0.  Allocates nothing. */
VLIBC_API char *VLIBCUnicodeUTF8ForwardNChar(char *s, int n);

/* Cuts source to at most `most` characters followed by suffix, into
 * destination (size bytes, which must be at least 6 * most + strlen(suffix)
 * + 1).  Returns 1 when shortened; 0 when source has at most `most`
 * characters or cannot be counted (destination untouched); -1 for a null
 * pointer, a destination that is too small (logged) or most <= 0 when source
 * has more characters than that, even "" for most < 0 (logged; destination
 * then holds a copy of source).  Sets no error code of its own. */
VLIBC_API int VLIBCUnicodeUTF8ShortenStr(const char *source, int most, const char *suffix,
                                         char *destination, size_t size);

/* Upper-cases source in the system locale (full case mapping: the result may
 * be longer, "straße" gives "STRASSE") and returns the length in bytes of the
 * UTF-8 result.  A size of 0 only measures (destination may be null);
 * otherwise the result is copied when its length is less than size, and
 * destination becomes "" when it is not.  -1 with ERR_BAD_PARAMETERS (null
 * source, negative size, size > 0 with a null destination), ERR_KEY_NOT_FOUND
 * (invalid locale name), ERR_OUT_OF_MEMORY or ERR_UNKNOWN (source not
 * standard UTF-8). */
VLIBC_API int VLIBCUnicodeUTF8StrUpper(const char *source, char *destination, int size);

/* Upper-cases the NUL-terminated UTF-16 source in the system locale into
 * *buffer (capacity code units, a malloc'ed block).  When the result with its
 * terminator does not fit, *buffer is realloc'ed to hold it (the caller's
 * pointer is replaced; the caller frees it).  Returns the length in code
 * units; -1 with ERR_BAD_PARAMETERS (null source or buffer address, capacity
 * < 1), ERR_KEY_NOT_FOUND, ERR_OUT_OF_MEMORY (*buffer left as it was) or
 * ERR_UNKNOWN. */
VLIBC_API int VLIBCUnicodeIUTF16StrUpper(const UChar *source, UChar **buffer, int capacity);

/* Compares a and b without regard to case: both are upper-cased in the
 * system locale and compared with the system collator.  Returns -1, 0 or 1 as
 * a sorts before, equal to or after b; -2 on failure: ERR_BAD_PARAMETERS for
 * a null argument, the collator's error, ERR_OUT_OF_MEMORY, or ERR_UNKNOWN
 * when a string is not standard UTF-8. */
VLIBC_API int VLIBCUnicodeUTF8StrCaseCmp(const char *a, const char *b);

/* ---- Punycode ---------------------------------------------------------- */

/*
 * RFC 3492 Punycode of one label, without case flags and without the IDNA
 * prefix "xn--": "bücher" is "bcher-kva", "abc" is "abc-".  Capacities are
 * in UTF-16 code units and must leave room for the terminator.  Both return
 * the length of the result in code units, or -1 with:
 *   ERR_BAD_PARAMETERS  a null source, a negative capacity, a null
 *                       destination with a non-zero capacity, an unpaired
 *                       surrogate in the source of the encoder, a character
 *                       outside the Punycode alphabet in the source of the
 *                       decoder;
 *   ERR_NOT_ENOUGH_MEMORY  the result and its terminator do not fit (the
 *                       destination's content is then undefined), or the
 *                       source is too long to be encoded;
 *   ERR_UNKNOWN         a Punycode string that is cut short or decodes to a
 *                       value that is no code point, or no work memory for
 *                       decoding a string of more than 256 units.
 */
VLIBC_API int VLIBCUnicodeStrUTF16ToPunycode(const UChar *source, UChar *destination, int capacity);
VLIBC_API int VLIBCUnicodeStrPunycodeToUtf16(const UChar *source, UChar *destination, int capacity);

VLIBC_END_DECLS

#endif
