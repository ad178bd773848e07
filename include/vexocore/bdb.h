/*
 * Key-value databases: B-tree files of the 4.4BSD db(3) format behind a
 * small handle, records whose values are scrambled on disk, a cursor, and
 * marker records that carry sync times.
 *
 * Engine: the library reads and writes the files itself (no db library at
 * run time), behind a DB laid out as db(3)'s, so that a caller that includes
 * a db(3) header before this one may call handle->db->get/put/seq/del/sync/
 * fd/close as before (db(3)'s results: 0, 1 for not found, -1 with errno).
 * Files of either byte order are read and written in their own order; new
 * files are in the machine's order, with the page size db(3) gives them (the
 * file system's block size, from 512 bytes to 64 KiB).
 *
 * Files: created with mode 0666 less the umask; when the caller runs as root,
 * the mode of root's own file is set to 0666 after every open, on the
 * descriptor opened (never through a link, never on another user's file).
 * Paths are opened as every writer opens its target: no link followed at the
 * name in a directory others can write, regular files only, never blocking
 * on a FIFO.  There is no locking: one handle is for one thread at a time,
 * and writers of one file must be serialised by the caller (the named locks
 * of file.h).
 *
 * Checks: the file is untrusted input.  Every page is checked the first time
 * it is read (number, type, bounds, every index entry and item inside the
 * page, items that share no bytes); overflow chains as they are followed (in
 * the file, of the overflow type, acyclic, long enough for their size, which
 * is never believed beyond the file's size); the descent is bounded in depth
 * and a walk along the leaf chain by the number of pages.  The open checks
 * the meta page and the root: a file that fails there is not a B-tree file
 * (ERR_BDB_FORMAT; VLIBCBdbOpen removes it, if its name still names the file
 * that was checked, so that its owner rebuilds it; VLIBCBdbOpenKeep never
 * does).  Damage found later fails the call that meets it with that call's
 * code (ERR_BDB_GET_FAILED, ERR_BDB_PUT_FAILED, ERR_BDB_DEL_FAILED, errno
 * EINVAL), logged with the page number; the file is kept (VLIBCBdbSalvage
 * copies what can still be read).  No call crashes, hangs or returns bytes
 * from outside the file.
 *
 * Memory: every page read stays cached until close, so a handle holds at
 * most the file's size plus the pages it made, and the largest record read
 * once more; the file is never mapped.
 *
 * Writes: changed pages are written back by VLIBCBdbClose (and db->sync),
 * the meta page last, then fsync'ed; a failed write is reported (see
 * VLIBCBdbClose).  Room for the pages a put adds is reserved in the file
 * before anything changes, so a full disk fails that put.  A change of
 * several pages that cannot complete (a damaged page met late, memory) is
 * undone.  A crash while pages are written can leave old and new pages mixed:
 * the checks turn that into a failed call, or, when the meta page or the root
 * is torn, into ERR_BDB_FORMAT at the next open and a rebuild; never a wrong
 * value or a crash.
 *
 * Duplicates: a database with duplicate keys keeps the records of one key in
 * the order they were stored, and a get returns the first.  libdb1 (the db
 * library these files come from) keeps them in an order of its own, and with
 * duplicates deleted and stored again it has been seen to return deleted
 * records and to crash; files it wrote read the same here.
 *
 * Records: keys are any byte strings of at least one byte, stored as given
 * (a terminating NUL is part of a key only when the caller's length counts
 * it).  Values are byte strings of at least one byte, stored scrambled to the
 * same length.  Keys that begin with '#' are markers: a write replaces every
 * record of the key, and a cursor walk may skip them.
 *
 * Scrambling hides values from casual reading of the file; it is not
 * encryption.  Its key comes from the build (the VEXO_BDB_* CMake options) or
 * from the root-owned file "/usr/vexo/etc/bdb_scrambler.conf" (see README),
 * read once per process.  A database written under one key and read under
 * another reads back as garbage of the right length, without an error.
 *
 * Read buffers: the read functions take the address of a buffer pointer and
 * the address of its size.  On entry the size is the buffer's capacity (a
 * null pointer gets a new zero-filled buffer of exactly the value's length;
 * a smaller buffer is reallocated to exactly that length; a non-null buffer
 * with a capacity of 0 is refused).  On return the size holds the record's
 * length, not the capacity, and the bytes after the record up to the
 * capacity are zero where the value was unscrambled.  The caller owns the
 * buffer and frees it with VLIBCBdbFree or free.
 */
#ifndef VEXOCORE_BDB_H
#define VEXOCORE_BDB_H

#include <vexocore/defs.h>

#include <stddef.h>

VLIBC_BEGIN_DECLS

/* The db(3) types, as a db(3) header declares them; a program that includes
 * such a header includes it before this one.  DB is the engine's, with
 * db(3)'s fields and operations. */
#ifndef _DB_H_
struct __db;
typedef struct __db DB;
typedef struct {
    void *data;  /* the bytes */
    size_t size; /* their count */
} DBT;
#endif

/* An open database, from VLIBCBdbOpen until VLIBCBdbClose. */
typedef struct BdbHandle {
    DB *db;         /* the open database, with db(3)'s operations */
    int cursorType; /* how the next VLIBCBdbCursorGet moves: BDB_CURSOR_* */
} BdbHandle;

/* Cursor types (VLIBCBdbCursorSetType).  A type stays until it is set again,
 * except while markers are skipped (see VLIBCBdbCursorGet). */
#define BDB_CURSOR_SET 1   /* smallest key >= the key in the key buffer */
#define BDB_CURSOR_FIRST 2 /* first record */
#define BDB_CURSOR_LAST 3  /* last record */
#define BDB_CURSOR_NEXT 4  /* record after the cursor (the first when unset) */
#define BDB_CURSOR_PREV 5  /* record before the cursor (the last when unset) */

/* ---- Database handle --------------------------------------------------- */

/*
 * Opens the B-tree file at path with the open flags (O_RDONLY, O_RDWR,
 * O_CREAT, O_EXCL, O_TRUNC, O_NONBLOCK; any other bit but db(3)'s own
 * 0x20000000, 0x40000000 and 0x80000000 is refused before the file is
 * touched).  duplicates 1 allows duplicate keys in a new file; any other
 * value makes one without (an existing file keeps its own setting).  The handle's cursorType is
 * BDB_CURSOR_NEXT.  An empty file opens as an empty database.  Returns the
 * handle (close it with VLIBCBdbClose), or null: ERR_BAD_PARAMETERS (null or
 * empty path, a refused flag), ERR_OUT_OF_MEMORY, ERR_ACCESS_DENIED,
 * ERR_FILE_NOT_FOUND (missing without O_CREAT), ERR_NOT_ENOUGH_SPACE,
 * ERR_BDB_FORMAT (not a B-tree file: the file is removed when its name
 * still names the file checked, and the removal, or that it was kept,
 * logged), ERR_OPEN_FAILED (any other cause: a directory, a FIFO, a device,
 * a link refused, O_EXCL and an existing file).
 */
VLIBC_API BdbHandle *VLIBCBdbOpen(const char *path, int flags, int duplicates);

/*
 * Beyond the interface of the other functions here: VLIBCBdbOpen, except
 * that a file that is not a B-tree file is left as it is (ERR_BDB_FORMAT,
 * nothing removed), for readers and tools that must never remove a file.
 */
VLIBC_API BdbHandle *VLIBCBdbOpenKeep(const char *path, int flags, int duplicates);

/*
 * Beyond the interface of the other functions here: checks the database
 * file at path, read only and never removed: the meta page, every page of
 * the tree (key order and bounds, every record and its overflow pages, one
 * depth for every leaf), the leaf chain and the free list.  Returns 0 when
 * the file is sound; 1 with the first fault written to fault (faultSize
 * bytes, cut to fit), "page N: ..." or "not a database file: ..."; -1 with
 * ERR_BAD_PARAMETERS (null or empty path, null fault, faultSize 0),
 * ERR_FILE_NOT_FOUND, ERR_ACCESS_DENIED, ERR_OPEN_FAILED (not a regular
 * file among them), ERR_DISK_IO_FAILED, ERR_READ_FAILED, ERR_OUT_OF_MEMORY.
 */
VLIBC_API int VLIBCBdbVerify(const char *path, char *fault, size_t faultSize);

/*
 * Beyond the interface of the other functions here: copies every record
 * that can still be read from the database file at path (left as it is)
 * into a new database at newPath (created exclusively, with the same
 * duplicates setting), values as stored.  A record is read when its leaf
 * page is reached from the root or along the leaf chain and its overflow
 * pages are whole; damaged pages and records are passed over.  Returns the
 * number of records copied, or -1: ERR_BAD_PARAMETERS, ERR_BDB_FORMAT (no
 * usable meta page or root), ERR_FILE_NOT_FOUND, ERR_ACCESS_DENIED,
 * ERR_OPEN_FAILED (newPath exists, or cannot be made), ERR_NOT_ENOUGH_SPACE,
 * ERR_DISK_IO_FAILED, ERR_WRITE_FAILED, ERR_OUT_OF_MEMORY.  On failure
 * newPath may hold part of the records.
 */
VLIBC_API int VLIBCBdbSalvage(const char *path, const char *newPath);

/*
 * Closes the database (writing its changed pages to the file, then fsync)
 * and frees the handle and the descriptor, whatever the writes give.  Returns 0 once the handle is
 * released, or -1 with ERR_BAD_PARAMETERS for a null handle.  A failed close
 * is logged and seen only in the error state: ERR_DISK_IO_FAILED,
 * ERR_INTERRUPTED, ERR_NOT_ENOUGH_SPACE, ERR_READ_ONLY_FS, or
 * ERR_WRITE_FAILED for any other cause; a caller that must know clears the
 * error state first.
 */
VLIBC_API int VLIBCBdbClose(BdbHandle *handle);

/* Frees a buffer that the database functions allocated; null is ignored. */
VLIBC_API void VLIBCBdbFree(void *buffer);

/* ---- Records, cursor and value scrambling ------------------------------ */

/*
 * Reads the value of key (keyLength bytes, at least 1) into *value (see
 * "Read buffers"); in a database with duplicates, one of the key's records.
 * Returns 0, or -1: ERR_BAD_PARAMETERS (a null argument, keyLength 0),
 * ERR_KEY_NOT_FOUND, ERR_DISK_IO_FAILED, ERR_INTERRUPTED, ERR_BDB_GET_FAILED,
 * ERR_OUT_OF_MEMORY (the buffer then null).
 */
VLIBC_API int VLIBCBdbGet(BdbHandle *handle, const void *key, size_t keyLength, void **value,
                          size_t *valueSize);

/*
 * Stores value (valueLength bytes, at least 1, scrambled) under key: an
 * existing record is replaced, or, in a database with duplicates, another
 * is added.  A marker key (first byte '#') first loses every record it had.
 * Returns 0, or -1: ERR_BAD_PARAMETERS (a null argument, a length of 0),
 * ERR_OUT_OF_MEMORY, ERR_DISK_IO_FAILED, ERR_INTERRUPTED,
 * ERR_NOT_ENOUGH_SPACE, ERR_BDB_PUT_FAILED; no code when the old records of a
 * marker could not be deleted.  A marker whose put fails has lost its old
 * records.
 */
VLIBC_API int VLIBCBdbSet(BdbHandle *handle, const void *key, size_t keyLength, const void *value,
                          size_t valueLength);

/*
 * Deletes every record of key.  Returns 0, or -1: ERR_BAD_PARAMETERS,
 * ERR_KEY_NOT_FOUND, ERR_DISK_IO_FAILED, ERR_INTERRUPTED,
 * ERR_NOT_ENOUGH_SPACE, ERR_BDB_DEL_FAILED.
 */
VLIBC_API int VLIBCBdbDelete(BdbHandle *handle, const void *key, size_t keyLength);

/* Sets how the next VLIBCBdbCursorGet moves.  Returns 0, or -1 with
 * ERR_BAD_PARAMETERS (null handle, type outside 1 to 5). */
VLIBC_API int VLIBCBdbCursorSetType(BdbHandle *handle, int type);

/*
 * Moves the cursor as the handle's cursorType says and reads the record
 * there: the key as stored into *key, the value unscrambled into *value
 * (see "Read buffers").  For BDB_CURSOR_SET the key buffer holds, on entry,
 * the key to look for (its size being the key's length).  With skip 1,
 * marker records are passed over: the walk goes on in its direction
 * (BDB_CURSOR_FIRST becomes BDB_CURSOR_NEXT, BDB_CURSOR_LAST becomes
 * BDB_CURSOR_PREV, and BDB_CURSOR_SET becomes BDB_CURSOR_NEXT, so the type
 * then stays changed).  Returns 0, or -1: ERR_BAD_PARAMETERS (null handle, a
 * null buffer or size address, no key for BDB_CURSOR_SET),
 * ERR_BDB_END_OF_RECORDS (no further record), ERR_DISK_IO_FAILED,
 * ERR_INTERRUPTED, ERR_BDB_GET_FAILED, ERR_OUT_OF_MEMORY.
 */
VLIBC_API int VLIBCBdbCursorGet(BdbHandle *handle, int skip, void **key, size_t *keySize,
                                void **value, size_t *valueSize);

/* Points dbt at size bytes of data (size 0 allowed).  Returns 0, or -1 with
 * ERR_BAD_PARAMETERS for a null descriptor or data pointer. */
VLIBC_API int VLIBCDBTSet(DBT *dbt, void *data, size_t size);

/*
 * Copies dbt's bytes into *buffer (see "Read buffers"), unscrambled when
 * unscramble is non-zero.  Returns 0, or -1 with the code of the failed
 * growth (ERR_BAD_PARAMETERS for an empty descriptor or a non-null buffer of
 * capacity 0, ERR_OUT_OF_MEMORY), or of the scrambler.
 */
VLIBC_API int VLIBCDBTCopyOut(const DBT *dbt, void **buffer, size_t *size, int unscramble);

/*
 * Scrambles (or, the same call, unscrambles) dbt's bytes into out, which has
 * *size bytes of capacity and must not overlap the input: the whole capacity
 * is cleared, the result written, and *size set to the input length.
 * Returns 0, or -1: ERR_BAD_PARAMETERS (null input, output or size; logged),
 * no code when the capacity is smaller than the input (logged), ERR_UNKNOWN
 * when the scrambler's key cannot be derived.
 */
VLIBC_API int VLIBCDBTEncode(const DBT *dbt, void *out, size_t *size);

/* ---- Sync-time and deprecation markers --------------------------------- */

/*
 * A marker's value is an int in the byte order of the machine that wrote it
 * (the engine itself reads files of either byte order).  Read on a
 * machine of the other byte order it is another number, without an error:
 * the sync time 1700000000 (0x6553F100, November 2023) reads as 15815525
 * (0x00F15365, July 1970), the flag 1 as 16777216, so that
 * VLIBCBdbIsNeedToRebuild asks for a rebuild.  Packed lists (list.h) are in
 * machine byte order too; one of the other order is refused.
 */

/* Stores the database's configuration sync time (the marker
 * "#VEXO@SYNC@TIME", 15 bytes).  Returns 0, or -1: ERR_BAD_PARAMETERS (null
 * handle) or VLIBCBdbSet's code. */
VLIBC_API int VLIBCBdbConfSyncTimeSet(BdbHandle *handle, int time);

/* Reads the configuration sync time into a new buffer at *value (*value
 * null on entry; free it with VLIBCBdbFree): 4 bytes, an int.  Returns 0, or
 * -1: ERR_BAD_PARAMETERS, ERR_KEY_NOT_FOUND (never set) or VLIBCBdbGet's
 * code. */
VLIBC_API int VLIBCBdbConfSyncTimeGet(BdbHandle *handle, void **value);

/* Stores the modification time of the file at path under
 * "#VEXO@SYNC@TIME@" + path (with its NUL).  Returns 0, or -1:
 * ERR_BAD_PARAMETERS (null handle or path; logged), ERR_NOT_ENOUGH_MEMORY
 * (path longer than 239 bytes), ERR_STAT_FAILED (no such file), or
 * VLIBCBdbSet's code. */
VLIBC_API int VLIBCBdbFileSyncTimeSet(BdbHandle *handle, const char *path);

/* Reads the stored modification time of path into *time.  Returns 0, or -1:
 * ERR_BAD_PARAMETERS (logged), ERR_KEY_NOT_FOUND (never stored), ERR_READ_FAILED
 * (a value that is not 4 bytes), or VLIBCBdbGet's code. */
VLIBC_API int VLIBCBdbFileSyncTimeGet(BdbHandle *handle, const char *path, int *time);

/* Returns 1 when the modification time of path differs from the stored one
 * by more than tolerance seconds, or when none is stored (or it cannot be
 * read); 0 when it does not; -1 with ERR_BAD_PARAMETERS (logged) or
 * ERR_STAT_FAILED (no such file). */
VLIBC_API int VLIBCBdbFileIsChanged(BdbHandle *handle, const char *path, int tolerance);

/* Stores the deprecation flag ("#VEXO@DEPRECATED" with its NUL).  Returns 0,
 * or -1: ERR_BAD_PARAMETERS or VLIBCBdbSet's code. */
VLIBC_API int VLIBCBdbDeprecatedSet(BdbHandle *handle, int flag);

/* Returns the stored deprecation flag, or -1: ERR_BAD_PARAMETERS,
 * ERR_KEY_NOT_FOUND (never set), VLIBCBdbGet's code.  A stored -1 reads the
 * same as a failure. */
VLIBC_API int VLIBCBdbDeprecatedGet(BdbHandle *handle);

/* The rebuild rule: 1 when the stored configuration sync time differs from
 * expected, 0 when it equals it, -1 when it cannot be read (ERR_KEY_NOT_FOUND
 * for a database without it, ERR_BAD_PARAMETERS, VLIBCBdbGet's code). */
VLIBC_API int VLIBCBdbIsNeedToRebuild(BdbHandle *handle, int expected);

VLIBC_END_DECLS

#endif
