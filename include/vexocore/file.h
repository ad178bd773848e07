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
 * Readers take no lock.  Writers never edit a file in place (but for the
 * append-only ones, VLIBCFileAppendKey among them): they write a temporary
 * copy in the same directory, flush and sync it, give it the old owner and
 * mode and rename it over the file, so a reader sees either the whole old
 * file or the whole new one.
 *
 * Threads: every function here may be called from several threads at once
 * on distinct files; the named locks (below) are shared by the threads of a
 * process.  Writers of one file from several threads serialise as writers
 * in several processes do (a lock, or the later rename wins), and the
 * shared copy path of VLIBCFileComment is one for the whole system.
 */
#ifndef VEXOCORE_FILE_H
#define VEXOCORE_FILE_H

#include <vexocore/defs.h>
#include <vexocore/list.h>

#include <stdint.h>
#include <stdio.h>

VLIBC_BEGIN_DECLS

/* ---- Key-value file reads ---------------------------------------------- */

/*
 * How every reader of this header opens its file (the key, keys, pair,
 * section and line readers): without blocking, and regular files only, but
 * for a FIFO or pipe of the caller's own ("<(command)", /dev/stdin), which
 * is read as a pipe is.  A directory fails at once with ERR_OPEN_FAILED and
 * errno EISDIR; another user's FIFO, a device or a socket with
 * ERR_OPEN_FAILED and EPERM (a socket: the open's ENXIO).  The files of
 * /proc are regular and read as any other.  A file that cannot be read to
 * its end fails, never answering "not found": ERR_READ_FAILED for a read
 * error, ERR_OUT_OF_MEMORY for a line that memory cannot hold or that is
 * longer than INT_MAX - 1 bytes (so that every size returned fits an int).
 */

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
 * non-zero size), ERR_OPEN_FAILED (the file cannot be opened),
 * ERR_NOT_ENOUGH_MEMORY (the value does not fit; nothing of it is written),
 * or ERR_READ_FAILED or ERR_OUT_OF_MEMORY (not read to its end, see above).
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

/*
 * Programs that edit the same configuration files serialise on 28 named
 * lock files under "/tmp/lock/".  A lock word names them: bits 4 to 31 are
 * one lock bit per file (rgslckList), bits 0 to 3 the flock operation
 * (LOCK_SH 1 or LOCK_EX 2, ORed with LOCK_NB 4 to fail at once instead of
 * blocking; the common words use 5 and 6).  The locks are advisory flock
 * locks: they exclude other processes and other open descriptions of the
 * same file, never other threads of this process.  Within a process a lock is
 * counted: asking again for a held lock only raises its count, and it is
 * released when the count falls back to zero.
 *
 * Threads: the lock functions may be called from several threads at once.
 * The locks are the process's, not a thread's: a thread that asks for a
 * lock its process holds is counted in and does not wait (a shared lock
 * asked exclusive is refused at once, as for one thread), and the counts
 * stay exact.  A lock that another thread is still waiting for in a
 * blocking flock is not held yet: a request that does not block fails on it
 * as on another process's lock, one that blocks waits too.  The table is
 * changed under a mutex that is never held while a call sleeps between
 * attempts or waits in flock.  Still not safe: VLIBCFileResetLock and
 * VLIBCFileCloseLock act on the whole process, other threads' locks
 * included (they are meant for a child after fork), and reading rgslckList
 * directly races with the other threads' calls.
 *
 * The lock files are opened without following a symbolic link; a lock file
 * or lock directory that is a link, a FIFO, a device or anything else than
 * what it should be is refused, so a name planted in the world-writable /tmp
 * never makes the library create, truncate or lock a file elsewhere.
 */

/*
 * The lock bits of the 28 lock files, in table order, to OR with a flock
 * operation into a lock word: VLIBCFileLock(VLIBC_LOCK_VEXOINFO | LOCK_EX |
 * LOCK_NB, 5) takes the settings-file lock as the settings accessors do.
 */
#define VLIBC_LOCK_VEXOINFO 0x800                  /* "/tmp/lock/lock_vexoinfo" */
#define VLIBC_LOCK_PW 0x10                         /* "/tmp/lock/lock_pw" */
#define VLIBC_LOCK_GR 0x20                         /* "/tmp/lock/lock_gr" */
#define VLIBC_LOCK_RC 0x80                         /* "/tmp/lock/lock_rc" */
#define VLIBC_LOCK_HOST 0x100                      /* "/tmp/lock/lock_host" */
#define VLIBC_LOCK_SMB 0x40                        /* "/tmp/lock/lock_smb" */
#define VLIBC_LOCK_EXPORTS 0x200                   /* "/tmp/lock/lock_exports" */
#define VLIBC_LOCK_NW 0x400                        /* "/tmp/lock/lock_nw" */
#define VLIBC_LOCK_APPLE 0x1000                    /* "/tmp/lock/lock_apple" */
#define VLIBC_LOCK_SNMP 0x2000                     /* "/tmp/lock/lock_snmp" */
#define VLIBC_LOCK_WIN 0x4000                      /* "/tmp/lock/lock_win" */
#define VLIBC_LOCK_TAPEBKP 0x8000                  /* "/tmp/lock/lock_tapebkp" */
#define VLIBC_LOCK_CONNECT 0x10000                 /* "/tmp/lock/lock_connect" */
#define VLIBC_LOCK_USBIDMAP 0x20000                /* "/tmp/lock/lock_usbidmap" */
#define VLIBC_LOCK_DUSERUID 0x40000                /* "/tmp/lock/lock_duseruid" */
#define VLIBC_LOCK_DUSERGID 0x80000                /* "/tmp/lock/lock_dusergid" */
#define VLIBC_LOCK_FSTAB 0x100000                  /* "/tmp/lock/lock_fstab" */
#define VLIBC_LOCK_HOTSWAP 0x200000                /* "/tmp/lock/lock_hotswap" */
#define VLIBC_LOCK_SPACE 0x400000                  /* "/tmp/lock/lock_space" */
#define VLIBC_LOCK_TTYS1 0x800000                  /* "/tmp/lock/lock_ttys1" */
#define VLIBC_LOCK_SRVMGR 0x1000000                /* "/tmp/lock/lock_srvmgr" */
#define VLIBC_LOCK_VEXOMOUNT 0x2000000             /* "/tmp/lock/lock_vexomount" */
#define VLIBC_LOCK_LUNBKPTASK 0x4000000            /* "/tmp/lock/lock_lunbkptask" */
#define VLIBC_LOCK_LUNBKP_ENV 0x8000000            /* "/tmp/lock/lock_lunbkp_env" */
#define VLIBC_LOCK_PKG 0x10000000                  /* "/tmp/lock/lock_pkg" */
#define VLIBC_LOCK_FTP_CURRLOG 0x20000000          /* "/tmp/lock/lock_ftp_currlog" */
#define VLIBC_LOCK_SSHD_REFERNCE 0x40000000        /* "/tmp/lock/lock_sshd_refernce" */
#define VLIBC_LOCK_SFTP_CURRLOG ((int)0x80000000u) /* "/tmp/lock/lock_sftp_currlog" */

/*
 * One row of the lock table.  The table is one process-wide array that lives
 * as long as the process; the library changes it under a mutex of its own
 * (see "Threads" above), which callers reading it do not take.  A row is
 * Free (fp null, cRef 0) or Held (fp open and locked with iLockOp, cRef at
 * least 1).  fp belongs to the table: callers read it, never close it.
 */
typedef struct LockEntry {
    FILE *fp;           /* open stream of the lock file while held, else null */
    const char *szPath; /* full path of the lock file ("" in the end row) */
    uint32_t iLockBit;  /* the row's lock bit; 0 ends the table */
    int cRef;           /* times taken by this process and not yet released */
    int iLockOp;        /* flock operation the lock was taken with */
} LockEntry;

/*
 * The lock table, in the order in which locks are taken: lock_vexoinfo
 * (0x800, the settings file "/etc/vexoinfo.conf") first, then lock_pw (0x10),
 * lock_gr (0x20), lock_rc (0x80), lock_host (0x100), lock_smb (0x40),
 * lock_exports (0x200), lock_nw (0x400), and the bits 0x1000 to 0x80000000 in
 * rising order; ended by a row whose iLockBit is 0.
 */
VLIBC_API extern LockEntry rgslckList[];

/*
 * Takes every lock named in the lock word, in table order, with the word's
 * flock operation: 1 (shared), 2 (exclusive), 5 or 6 (the same, not
 * blocking).  timeout is in seconds: 0 makes one attempt, n makes 20 * n + 1
 * attempts 50 ms apart, -1 retries without limit.  A held lock asked again
 * is only counted in, unless it is held shared and asked exclusive: that is
 * refused at once (a nested caller learns that it cannot have it).  A lock
 * file found gone during the wait is made again.  Lock streams are opened
 * close-on-exec: programs the caller starts (VLIBCExecv and VLIBCSystem
 * included) do not inherit them.  Returns 0 when every asked lock is held
 * (at once when the word names no lock), -1 on failure: ERR_BAD_PARAMETERS
 * for another operation in a word that names locks (nothing held), the
 * directory check's code (see VLIBCILockCheckDir), or ERR_LOCK_FAILED when
 * the time is spent, when timeout is negative but not -1, or at once for a
 * shared lock asked exclusive.  After a failure the process holds exactly
 * what it held before.
 */
VLIBC_API int VLIBCFileLock(int iLockWord, int iTimeout);

/*
 * Releases one count of every held lock named in the word (bits 0 to 3 are
 * ignored); a lock whose count falls to zero is unlocked and its file closed.
 * Locks not held are skipped.  Returns 0, or -1 when an unlock failed
 * (ERR_UNLOCK_FAILED; the row is released anyway) or a close failed (no
 * code).
 */
VLIBC_API int VLIBCFileUnlock(int iLockWord);

/*
 * Keeps the held locks named in the word with a count of 1, and closes every
 * other lock file without unlocking it.  Returns 0, or -1 when a close failed
 * (no code).
 */
VLIBC_API int VLIBCFileResetLock(int iLockWord);

/*
 * Closes every lock file without unlocking it and clears every count: what a
 * child process calls after fork, so that the locks it shares with its
 * parent stay in force for the parent.  Returns 0, or -1 when a close failed.
 * Sets no error code.
 */
VLIBC_API int VLIBCFileCloseLock(void);

/*
 * Checks the lock directory "/tmp/lock/" and the 28 lock files, making the
 * directory (mode 0755) and the missing lock files (0666 less the umask).
 * Run by every VLIBCFileLock.  The directory must be owned by root or the
 * caller and not writable by group or others, or whoever may write it could
 * rename a held lock file and let a second process take the same lock: a
 * root caller moves anything else at its name aside (to
 * "/tmp/lock.untrusted.PID.N", logged with both names) and makes a fresh
 * directory; an unprivileged caller fails.  The lock files themselves stay
 * readable by all: unprivileged programs share them, so another user's
 * shared flock can delay a lock (never break one).  Returns 0, or -1 with
 * ERR_CREATE_FAILED when the directory cannot be made, its mode set, or is
 * untrusted for an unprivileged caller (logged), or ERR_OPEN_FAILED when a
 * lock file cannot be created or is not a regular file (a directory, a
 * link, a FIFO, a device).
 */
VLIBC_API int VLIBCILockCheckDir(void);

/* ---- Temporary files and safe replacement ------------------------------ */

/*
 * Writers replace a file whole: they copy it, with their changes, to a
 * temporary file named after it ("%s.XXXXXX" in the same directory, mode
 * 0600, close-on-exec), flush and fsync that copy, give it the target's
 * owner, group and mode (07777 bits), close it, rename it over the target
 * and fsync the directory, so that a change reported as done survives a
 * power loss.  A reader sees the old file or the new one, whole; a crash
 * leaves at most a stray temporary file.  The target becomes a new inode:
 * other hard links keep the old content, and a target that is a symbolic
 * link is replaced by a regular file.  Safe replacement does not serialise
 * writers; callers take a named lock.
 *
 * Every writer opens its target without following a link, without waiting
 * on a FIFO, and writes regular files only (anything else is ERR_OPEN_FAILED,
 * the target untouched).  A directory is trusted when it is owned by root or
 * the caller and nobody else can write it (group write only for root's
 * group).  A link is followed only in a trusted directory.  In any other
 * (/tmp, a directory of another user, one writable by another group), where
 * someone else may plant one, a link is refused, and so is a file owned by
 * a user other than root, the caller and (in a directory of another user
 * that only that user can write) that user, and, for the writers that write
 * in place, a file with more than one hard link.  The path up to the
 * target's directory is walked one component at a time, links followed by
 * hand: a step from a link or directory of another user into one of root
 * or the caller is refused (ERR_OPEN_FAILED, errno ENOLINK), so that a link
 * that someone else planted on the way never leads into root's files.  A
 * missing file is created whole through a temporary file linked into place,
 * never through a link at its name.
 */

/*
 * Makes a temporary file from a template that ends in "XXXXXX" (rewritten in
 * place with the name made) and returns a stream open for writing on it; the
 * caller closes the stream and removes or renames the file.  Returns null
 * with ERR_BAD_PARAMETERS for a null template, ERR_OPEN_FAILED when mkstemp
 * or fdopen fails (no file is left).
 */
VLIBC_API FILE *VLIBCFileTempFileOpen(char *szTemplate);

/*
 * Makes a name (not a file): the prefix followed by "PID-N", N a process-wide
 * counter raised by every call (atomically: threads that call at once each
 * get a number of their own).  The whole destination of cbDest bytes is
 * zeroed first.  Returns 0,
 * or -1 with ERR_BAD_PARAMETERS for a null argument, a negative size or a
 * name that does not fit (the destination then stays all zero).
 */
VLIBC_API int VLIBCFileITmpName(const char *szPrefix, char *szDest, int cbDest);

/*
 * Thin wrappers of the C library's calls: they return its result with errno
 * as it left it and set no error code.  The stream wrappers use at most 7
 * bytes of the mode.  VLIBCSysFdopen and VLIBCSysFreopen put the letter 's'
 * in front of the mode, which this C library has no use for: they pass the
 * mode on without it, so at most 6 bytes of the caller's mode are used.
 */
VLIBC_API FILE *VLIBCSysFopen(const char *szPath, const char *szMode);
VLIBC_API FILE *VLIBCSysFdopen(int fd, const char *szMode);
VLIBC_API FILE *VLIBCSysFreopen(const char *szPath, const char *szMode, FILE *fp);
VLIBC_API int VLIBCSysRemove(const char *szPath);
VLIBC_API int VLIBCSysRename(const char *szOldPath, const char *szNewPath);
VLIBC_API int VLIBCSysRmdir(const char *szPath);
VLIBC_API int VLIBCSysUnlink(const char *szPath);

/* ---- Key-value file writes --------------------------------------------- */

/*
 * A line format is a printf format with exactly two %s, the key's text and
 * then the value, and no other conversion; it should end with "\n".  A null
 * format means "%s=%s\n"; the settings file is written with "%s=\"%s\"\n".
 * The writers neither check the format nor escape key or value: a value
 * holding an LF, or a key holding '=', gives lines that do not read back as
 * written.  None of the writers takes a lock; callers serialise writers of
 * one file with a named lock.  On success the error state is left as it was.
 */

/*
 * Sets a key: the first key line gets the value (the line's own key text,
 * the bytes before the '=' that ends its key, is kept byte for byte, and
 * the format supplies the rest), later key lines are dropped, every other
 * line is copied unchanged; a key line without any '=' becomes a proper key
 * line.  A missing key is appended (after an LF when the last line lacks
 * one); a missing file is created (0666 less the umask) with the one line.
 * The file is rewritten by safe replacement; no temporary file is left after
 * any failure.  A link, FIFO, device or foreign file where the rules refuse
 * it gives ERR_OPEN_FAILED.  Returns 1, or -1 with ERR_BAD_PARAMETERS for a null file, key
 * or value; ERR_OPEN_FAILED when the file cannot be created or opened, is a
 * directory, or no temporary copy can be made beside it (a directory the
 * caller may not write, a path too long for ".XXXXXX"); ERR_STAT_FAILED,
 * ERR_WRITE_FAILED (a write, flush, fsync, owner or mode change, close, or a
 * read error of the file), ERR_RENAME_FAILED or ERR_OUT_OF_MEMORY from safe
 * replacement, the file untouched; ERR_WRITE_FAILED after the rename when
 * the directory cannot be synced (the new file is in place but may not
 * survive a power loss).  A caller that is not privileged and
 * does not own the file fails with ERR_WRITE_FAILED: the copy cannot be given
 * the file's owner.
 */
VLIBC_API int VLIBCFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue,
                                   const char *szFormat);

/* Same as VLIBCFileSetKeyValue, which it calls. */
VLIBC_API int VLIBCIFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue,
                                    const char *szFormat);

/*
 * Removes every key line of the key by safe replacement.  Returns the number
 * of lines removed; 0 with ERR_KEY_NOT_FOUND when there was none (the file is
 * not rewritten: same inode); -1 with ERR_BAD_PARAMETERS for a null argument,
 * -1 with ERR_OPEN_FAILED when the file cannot be opened, -1 with
 * the code of the failed step of safe replacement (a read error gives
 * ERR_WRITE_FAILED; after a failed close or rename the temporary file stays).
 */
VLIBC_API int VLIBCFileRemoveKey(const char *szFile, const char *szKey);

/*
 * Appends a key line at the end of the file (after an LF when the last line
 * lacks one, so that the lines stay apart) unless the key is already there;
 * a missing file is created (0666 less the umask).  The file is
 * written in place: a crash may leave a partial last line.  Returns 1 when
 * the line was appended; 0 with ERR_KEY_EXISTS when the key is there; -1
 * with ERR_BAD_PARAMETERS for a null file, key or value or a directory,
 * ERR_OPEN_FAILED when the file cannot be opened or created or the target
 * rules refuse it, ERR_READ_FAILED
 * when the file cannot be read to its end (the key might be there: nothing
 * is appended), ERR_WRITE_FAILED when the write, flush, fsync or close fails.
 */
VLIBC_API int VLIBCFileAppendKey(const char *szFile, const char *szKey, const char *szValue,
                                 const char *szFormat);

/* ---- Bulk key-value operations ----------------------------------------- */

/*
 * Hashes (SzHash, <vexocore/hash.h>) are written in bucket order.  A line
 * format is a printf format with two %s, key then value (null for
 * "%s=%s\n").
 */
struct SzHash;
struct SzList;

/*
 * Rewrites szFile once (safe replacement): each line whose key (the line
 * trimmed and unquoted, then its first non-empty '='-piece trimmed and
 * unquoted; a line then beginning with '#' or ';' is a comment) is in pRemove
 * is dropped, else one whose key is in pSet is replaced by the format with
 * that key and value; each such key leaves its hash at its first line, so a
 * later line of it is kept.  The pairs left in pSet are appended in bucket
 * order (after an LF when the last line lacks one) and stay in pSet.  A
 * missing file is created with mode 0644, owned by the caller's real user and
 * group.  Targets follow the rules of VLIBCFileSetKeyValue (links, FIFOs,
 * world-writable directories).  Returns the number of lines replaced, dropped
 * or appended, or -1 with ERR_BAD_PARAMETERS (null file or pSet),
 * ERR_OPEN_FAILED (the file cannot be opened, is a directory or is refused),
 * ERR_OUT_OF_MEMORY, ERR_WRITE_FAILED (a write, a read error, fsync, owner,
 * mode or close), ERR_RENAME_FAILED; the file is then untouched and a
 * temporary copy may be left after a failed close or rename.  ERR_WRITE_FAILED
 * after the rename: the directory could not be synced.
 */
VLIBC_API int VLIBCFileSetKeys(const char *szFile, struct SzHash *pSet, struct SzHash *pRemove,
                               const char *szFormat);

/*
 * Reads the pairs of szFile into *ppHash (which may move): lines whose first
 * byte is '#' or ';' are skipped; the key is the first non-empty piece cut at
 * any byte of szDelim, the value all of the line after the delimiter ending
 * it, both trimmed and unquoted; a line without a delimiter after its key is
 * skipped.  Without pWanted (or with an empty list) every pair is stored, the
 * last line of a key winning; otherwise only the wanted keys, the first line
 * of each winning, and reading stops once all were found.  Returns the
 * hash's pair count, or -1 with ERR_BAD_PARAMETERS (null file, handle, hash
 * or delimiters), ERR_OUT_OF_MEMORY, ERR_OPEN_FAILED, or the error of a
 * failed store; pairs stored before stay in the hash.
 */
VLIBC_API int VLIBCFileGetKeys(const char *szFile, struct SzList *pWanted, struct SzHash **ppHash,
                               const char *szDelim);

/*
 * Sets each pair of pHash in szFile with VLIBCFileSetKeyValue, in bucket
 * order: one rewrite per key.  Returns 0, or -1 with ERR_BAD_PARAMETERS (null
 * argument), ERR_NOT_ENOUGH_MEMORY (key list), ERR_OP_FAILURE (an empty
 * hash: the file untouched), ERR_WRITE_FAILED (a key could not be written;
 * the keys before it are).
 */
VLIBC_API int VLIBCFileMergePairs(const char *szFile, struct SzHash *pHash, const char *szFormat);

/*
 * Reads every 'key = value' line of szFile into *ppHash (which may move):
 * lines whose first byte is '#' or ';' are skipped, lines that do not split
 * at their first '=' into a non-empty key are skipped (ERR_BAD_PARAMETERS may
 * then stay in the error state), keys and values are trimmed and unquoted,
 * and a later line of a key wins.  Returns the hash's pair count, or -1 with
 * ERR_BAD_PARAMETERS (null argument), ERR_OPEN_FAILED, or the error of a
 * failed store.
 */
VLIBC_API int VLIBCFileGetPair(const char *szFile, struct SzHash **ppHash);

/*
 * Replaces the content of szFile with the pairs of pHash, one formatted line
 * each, by safe replacement (the old content is not read); a missing file is
 * created (mode 0666 less the umask).  The format is checked first.  Targets
 * follow the rules of VLIBCFileSetKeyValue.  Returns 0, or -1 with
 * ERR_BAD_PARAMETERS (null argument, or a format VLIBCIFileCheckFormat
 * refuses), ERR_OPEN_FAILED, ERR_WRITE_FAILED, ERR_RENAME_FAILED; the file is
 * then as it was (but for ERR_WRITE_FAILED after the rename: the directory
 * could not be synced).
 */
VLIBC_API int VLIBCFileSetPair(const char *szFile, struct SzHash *pHash, const char *szFormat);

/*
 * Writes "[szSection]\n" (when szSection is not null) and then, when pHash is
 * not null, one formatted line per pair to fp.  Returns 0, or -1 with
 * ERR_BAD_PARAMETERS (a refused format: nothing written; a null stream) or
 * ERR_WRITE_FAILED.
 */
VLIBC_API int VLIBCFileHash2File(FILE *fp, const char *szSection, struct SzHash *pHash,
                                 const char *szFormat);

/*
 * 1 when szFormat is usable as a line format (null, or a "%s", then a '=',
 * then a "%s", then an LF, in this order), else 0 with ERR_FORMAT_ERROR.
 */
VLIBC_API int VLIBCIFileCheckFormat(const char *szFormat);

/* A debugging aid: prints "Nth item: key=K,value=V" for each pair to
 * standard output. */
VLIBC_API void VLIBCHashDump(struct SzHash *pHash);

/* ---- Section file reads and writes ------------------------------------- */

/*
 * A section file is made of blocks that begin with a header line: a first
 * byte '[', and after the line's last ']' (not its first byte) only
 * whitespace (isspace in the C locale).  The header of section N is '[',
 * the bytes of N exactly, ']', then only whitespace.  A body runs up to the
 * next line beginning with '['; its lines are split at their first '='
 * (key trimmed, unquoted and not empty; value trimmed and unquoted), other
 * lines are skipped.  With several sections of a name, the readers see the
 * first.  Readers take no lock; the writers replace the file whole, but for
 * VLIBCFileAddSection, which appends.
 */

/* 1 when the cbLine bytes at szLine are a header line, else 0. */
VLIBC_API int VLIBCIFileIsSection(const char *szLine, int cbLine);

/* 1 when the cbLine bytes at szLine are the header of szSection, 0 when not,
 * -1 with ERR_BAD_PARAMETERS for a null argument. */
VLIBC_API int VLIBCIFileMatchSection(const char *szLine, int cbLine, const char *szSection);

/*
 * Pushes the name of every header line of szFile (between its first '[' and
 * its last ']', duplicates included) onto *ppList, which may move.  Returns
 * the list's item count, or -1: ERR_BAD_PARAMETERS (null argument),
 * ERR_OPEN_FAILED, the error of a failed push, or no code for a header line
 * of 1024 bytes or more (the names before it stay listed).
 */
VLIBC_API int VLIBCFileEnumSection(const char *szFile, struct SzList **ppList);

/*
 * Stores the pairs of the first section szSection of szFile in *ppHash,
 * which may move.  Returns the hash's pair count (unchanged, with no code,
 * when the section is missing), or -1 with ERR_BAD_PARAMETERS (null
 * argument), ERR_OUT_OF_MEMORY, ERR_OPEN_FAILED or the error of a failed
 * store.
 */
VLIBC_API int VLIBCFileGetSection(const char *szFile, const char *szSection,
                                  struct SzHash **ppHash);

/*
 * Copies the value of szKey in section szSection into szValue (cbValue
 * bytes; a longer value is cut).  Returns 0, or -1 with ERR_BAD_PARAMETERS
 * (a null argument or cbValue below 1, logged), ERR_SECTION_NOT_FOUND (the
 * section is missing, has no pairs, or the file cannot be read) or
 * ERR_KEY_NOT_FOUND.
 */
VLIBC_API int VLIBCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey,
                                       char *szValue, int cbValue);

/*
 * Finds the first pair, section by section in file order and keys in bucket
 * order, whose non-empty value equals szValue ignoring ASCII case, and
 * copies its section name and key into the buffers that are given (cut to
 * fit).  Returns 1 when found, 0 when not (or when the sections cannot be
 * listed), or -1 with ERR_BAD_PARAMETERS (null file or value, logged) or
 * ERR_OUT_OF_MEMORY.
 */
VLIBC_API int VLIBCFileGetSectionByValue(const char *szFile, const char *szValue, char *szSection,
                                         int cbSection, char *szKey, int cbKey);

/*
 * For the library's own use: rewrites szFile (safe replacement) without the
 * header and the non-comment body lines of every section szSection; with bit
 * 0 of mode set, each such header is replaced by the section
 * (szNewName or szSection) with the pairs of pHash.  Comment lines of the
 * bodies stay, after the new pairs.  Returns 1, or 0 with ERR_KEY_NOT_FOUND
 * when there is no such section (the file untouched), or -1 with
 * ERR_BAD_PARAMETERS (null file or section, or a refused format),
 * ERR_OPEN_FAILED (missing, cannot be opened, a directory, or refused by the
 * target rules of VLIBCFileSetKeyValue), ERR_READ_FAILED, ERR_WRITE_FAILED,
 * ERR_RENAME_FAILED; the file is then untouched and a temporary copy may be
 * left after a failed close or rename.  ERR_WRITE_FAILED after the rename:
 * the directory could not be synced.
 */
VLIBC_API int VLIBCIFileModifySection(const char *szFile, const char *szSection,
                                      const char *szNewName, struct SzHash *pHash, int mode,
                                      const char *szFormat);

/* Replaces every section szSection by the pairs of pHash (renamed when
 * szNewName is given): VLIBCIFileModifySection in mode 1; a null pHash is
 * ERR_BAD_PARAMETERS, -1.  A missing section is not added (0). */
VLIBC_API int VLIBCFileSetSection(const char *szFile, const char *szSection, const char *szNewName,
                                  struct SzHash *pHash, const char *szFormat);

/* Removes every section szSection, keeping its comment lines:
 * VLIBCIFileModifySection in mode 0. */
VLIBC_API int VLIBCFileRemoveSection(const char *szFile, const char *szSection);

/*
 * Appends section szSection with the pairs of pHash to szFile in place,
 * after an LF when the file is empty or its last line lacks one; a missing
 * file is created whole (that LF, then the section; mode 0666 less the
 * umask).
 * Only a regular file is written, by the writers' rules above: a link is
 * followed only in a trusted directory, and elsewhere a link, another
 * user's file or a file with several links is refused (ERR_OPEN_FAILED).  Returns
 * 1, 0 when the section is already there (nothing written), or -1:
 * ERR_BAD_PARAMETERS (null argument, or a refused format: nothing written),
 * ERR_OPEN_FAILED, no code on a read error, ERR_OUT_OF_MEMORY,
 * ERR_WRITE_FAILED (a write, fsync or close; the file may then end in a
 * partial section).
 */
VLIBC_API int VLIBCFileAddSection(const char *szFile, const char *szSection, struct SzHash *pHash,
                                  const char *szFormat);

/*
 * Sets szKey to szValue in section szSection: the section is read, the pair
 * set, and the section rewritten with VLIBCFileSetSection (pairs in bucket
 * order, blank lines dropped, comments after the pairs).  Returns 0, or -1:
 * ERR_BAD_PARAMETERS for a null argument (logged); no code of its own when
 * the section is missing or has no pairs (the file untouched); the error of
 * a failed store or rewrite.
 */
VLIBC_API int VLIBCFileSetSectionValue(const char *szFile, const char *szSection, const char *szKey,
                                       const char *szValue, const char *szFormat);

/*
 * Beyond the appliance's interface, for callers that edit one key as a
 * person would (the vexocore tool's "section set"): sets szKey to szValue in
 * the first section szSection of szFile, the one the readers read, and
 * leaves every other byte of the file as it is.  The line of szKey that the
 * readers return (the last one of the body) gets the new value between its
 * own spacing around '=' and in its own double quotes; other lines of the
 * key stay.  A key that is not there is added as "KEY=VALUE" after the last
 * pair of the body (before trailing blank and comment lines; right after
 * the header when there is none), with the line ending of that pair or
 * header; a missing section is added at the end of the file, a missing file
 * created (mode 0666 less the umask).  A value that would not read back
 * plainly (blanks at either end, enclosed in double quotes) is written in
 * double quotes.  One rewrite through a temporary copy, by the target rules
 * of VLIBCFileSetKeyValue; a value that is there already leaves the file
 * untouched.  Returns 1, or -1: ERR_BAD_PARAMETERS (a null argument; a key
 * that is empty, holds '=', CR or LF, starts with '[', '#' or ';', has a
 * blank at either end or is enclosed in double quotes; a section name or
 * value holding CR or LF), ERR_OPEN_FAILED, ERR_READ_FAILED,
 * ERR_WRITE_FAILED, ERR_RENAME_FAILED, ERR_OUT_OF_MEMORY, as for
 * VLIBCIFileModifySection.
 */
VLIBC_API int VLIBCFileSetSectionKey(const char *szFile, const char *szSection, const char *szKey,
                                     const char *szValue);

/*
 * Beyond the appliance's interface, with VLIBCFileSetSectionKey: removes
 * the lines of szKey from the first section szSection of szFile, so that
 * the readers no longer find it there, and leaves every other byte as it
 * is (one rewrite, as there).  Returns 1; 0 with ERR_KEY_NOT_FOUND when the
 * section or the key is not there (the file untouched); -1 with the codes
 * of VLIBCFileSetSectionKey (ERR_OPEN_FAILED for a missing file).
 */
VLIBC_API int VLIBCFileRemoveSectionKey(const char *szFile, const char *szSection,
                                        const char *szKey);

/* ---- Line matching, reads and edits ------------------------------------ */

/*
 * A line is what a getline loop reads: the bytes up to and including the
 * next LF, or to the end of the file for a last line without one; its
 * content is the line less that LF (a CR before it is content).  Lines are C
 * strings to the matchers: a NUL byte ends what they look at.  A comment
 * line begins with '#' or ';' (not after blanks); neither matcher accepts
 * one, but for the empty key list.
 *
 * The line flag word (a negative word is refused):
 */
#define LINE_MATCH_LAST 0x001     /* the last matching line wins, not the first */
#define LINE_MATCH_PREFIX 0x002   /* the line begins with the pattern (before 0x004) */
#define LINE_MATCH_SUFFIX 0x004   /* the content ends with the pattern */
#define ENUM_DIR_DIRS 0x040       /* VLIBCFileEnumDir: list directories */
#define ENUM_DIR_FILES 0x080      /* VLIBCFileEnumDir: list regular files */
#define LINE_ADD_AFTER 0x200      /* insert after the match; no pattern: append */
#define LINE_MATCH_CASELESS 0x400 /* compare the upper-cased forms */
/*
 * Without 0x002 and 0x004 the pattern may stand anywhere in the line; an
 * empty pattern matches every line that is not a comment.  A key list is an
 * SzList whose items are the expected fields of a line in order ("" accepts
 * any field); a null or empty list matches every line.  Fields are cut at
 * runs of the separator bytes; the LF ends the last field only when it is a
 * separator.  None of the readers takes a lock.
 */

/*
 * Returns 1 when szLine matches szPattern under flags, else 0.  With
 * LINE_MATCH_CASELESS both are upper-cased in the system locale first
 * (VLIBCUnicodeUTF8StrUpper; a form longer than its source, as 'ß' gives
 * "SS", is compared whole).  0 is also the result of a failure, which sets
 * ERR_BAD_PARAMETERS (null line or pattern, negative flags),
 * ERR_OUT_OF_MEMORY or the upper-casing's code; a mismatch sets none.
 */
VLIBC_API int VLIBCILineMatch(const char *szLine, const char *szPattern, int flags);

/*
 * Copies the content of the first line of szFile that VLIBCILineMatch
 * accepts (the last with LINE_MATCH_LAST) into szBuffer of cbBuffer bytes,
 * cut at a NUL byte.  Lines may be of any length.  Returns strlen(content) +
 * 1; 0 with ERR_KEY_NOT_FOUND when no line matched; -1 with
 * ERR_BAD_PARAMETERS (null argument, cbBuffer below 1, negative flags),
 * ERR_OPEN_FAILED (cannot open), ERR_NOT_ENOUGH_MEMORY (the line does not
 * fit: the buffer is then all zero bytes), ERR_READ_FAILED or
 * ERR_OUT_OF_MEMORY (not read to its end, as said for every reader above).
 */
VLIBC_API int VLIBCFileGetLine(const char *szFile, const char *szPattern, char *szBuffer,
                               int cbBuffer, int flags);

/*
 * Returns the 1-based number of the first line of szFile whose content
 * equals szText (strcmp; comment lines included), 0 when there is none.
 * Lines are read in pieces of at most 1023 bytes, each piece counting as a
 * line.  -1 with ERR_BAD_PARAMETERS (null argument), ERR_OPEN_FAILED
 * (cannot open), ERR_READ_FAILED or ERR_OUT_OF_MEMORY (not read to its end
 * before a match).
 */
VLIBC_API int VLIBCFileMatchLineNo(const char *szFile, const char *szText);

/*
 * Returns 1 when the fields of szLine equal the items of pKeys (an empty
 * item accepts any field; fields past the last item are ignored), 0 when
 * one differs, the line has too few fields, or is a comment line (a null or
 * empty pKeys returns 1 before that test).  -1 with ERR_BAD_PARAMETERS
 * (null line or separators) or ERR_OUT_OF_MEMORY.
 */
VLIBC_API int VLIBCFileMatch(const char *szLine, const struct SzList *pKeys,
                             const char *szSeparators);

/*
 * Appends every line of szFile, unchanged (its LF included), to *ppList in
 * pieces of at most 1023 bytes (a 3000-byte line gives three items).  The
 * list is not emptied first, and *ppList may move.  Returns 0, or -1 with
 * ERR_BAD_PARAMETERS (null path, list address or list), ERR_OPEN_FAILED,
 * the push's code (the pieces pushed before stay), ERR_READ_FAILED or
 * ERR_OUT_OF_MEMORY (not read to its end; the pieces read before stay).
 */
VLIBC_API int VLIBCFileReadLines(const char *szFile, struct SzList **ppList);

/*
 * Appends every line of szFile (any length, its LF included) that
 * VLIBCFileMatch accepts with pKeys (may be null: every line) and
 * szSeparators to *ppResult.  Returns the list's nItem after the call (items
 * it held before count), or -1 with ERR_BAD_PARAMETERS (null result address
 * or separators), ERR_OPEN_FAILED (null or unopenable path), or the
 * matcher's or the push's code.
 */
VLIBC_API int VLIBCFileGetLineByKey(const char *szFile, const struct SzList *pKeys,
                                    struct SzList **ppResult, const char *szSeparators);

/*
 * The line editors rewrite a file by safe replacement (the two append paths
 * named below write in place), copying every line they do not change byte
 * for byte.  They take no lock.  New text is written as given, followed by
 * one LF where the function says so; text never follows a copied last line
 * that lacks its LF on the same line: an LF is written between them.  After
 * a rewrite the file keeps its owner, group and mode; after a failure it is
 * untouched and no copy is left.  A missing file that a function creates
 * gets 0666 less the umask, through a temporary file linked into place.
 * Every editor opens its file by the writers' rules above (regular files
 * only, never blocking on a FIFO, no link or foreign file in a directory
 * that others can write) and, after a rename, fsyncs the directory.
 *
 * Codes shared by every rewrite: ERR_OPEN_FAILED (the file cannot be opened,
 * is a directory or is refused by those rules; the copy "<file>.XXXXXX"
 * cannot be made), ERR_WRITE_FAILED (a write, flush, fsync, owner or mode
 * change or close of the copy, or the directory's fsync after the rename:
 * then the new file is in place but may not survive a power loss),
 * ERR_RENAME_FAILED, ERR_OUT_OF_MEMORY.
 */

/*
 * Inserts szLine and an LF before the first line that VLIBCILineMatch
 * accepts (the last with LINE_MATCH_LAST), or after it with LINE_ADD_AFTER.
 * Without a pattern the line goes first, or with LINE_ADD_AFTER is appended
 * in place.  A missing file is created holding the line.  Returns 1; 0 with
 * ERR_KEY_NOT_FOUND when no line matched (the file untouched); -1 with
 * ERR_BAD_PARAMETERS (null file or line, negative flags), ERR_READ_FAILED (a
 * read error) or a rewrite code.
 */
VLIBC_API int VLIBCFileAddLine(const char *szFile, const char *szPattern, const char *szLine,
                               int flags);

/*
 * Replaces the first line that VLIBCILineMatch accepts (the last with
 * LINE_MATCH_LAST) by szLine and an LF, or removes it when szLine is null.
 * A missing file is created holding szLine and an LF (empty for a null
 * line).  Returns 1; 0 with ERR_KEY_NOT_FOUND when no line matched (also for
 * a negative flag word); -1 with ERR_BAD_PARAMETERS (null file or pattern),
 * ERR_READ_FAILED or a rewrite code.
 */
VLIBC_API int VLIBCFileSetLine(const char *szFile, const char *szPattern, const char *szLine,
                               int flags);

/*
 * Removes every line whose content (the line less its LF) is exactly
 * szText.  Returns the number removed; 0 with ERR_KEY_NOT_FOUND when none
 * (the file untouched); -1 with ERR_BAD_PARAMETERS, or a rewrite code (a
 * read error gives ERR_WRITE_FAILED).
 */
VLIBC_API int VLIBCFileRemoveLine(const char *szFile, const char *szText);

/*
 * Replaces the first nMost lines whose content is exactly szOld by szNew and
 * an LF (removes them when szNew is null).  With nMost 0 it only counts:
 * returns the number of such lines, the file untouched, no code set.
 * Returns the number replaced; 0 with ERR_KEY_NOT_FOUND when there is none;
 * -1 with ERR_BAD_PARAMETERS (null file or old text) or a rewrite code (a
 * read error gives ERR_WRITE_FAILED).
 */
VLIBC_API int VLIBCFileReplaceLine(const char *szFile, const char *szOld, const char *szNew,
                                   unsigned int nMost);

/*
 * Replaces every occurrence of szOld by szNew, left to right within each
 * line (as a C string sees it), without overlap; the new text is not
 * searched again.  Returns the number replaced; 0 with ERR_KEY_NOT_FOUND
 * when there is none (the file untouched); -1 with ERR_BAD_PARAMETERS (null
 * argument, empty szOld), ERR_READ_FAILED or a rewrite code.
 */
VLIBC_API int VLIBCFileReplaceSubStr(const char *szFile, const char *szOld, const char *szNew);

/*
 * Inserts szLine before (flags 0) or after (LINE_ADD_AFTER) the first line
 * that VLIBCFileMatch accepts with pKeys and szSeparators; an LF is added
 * when szLine is empty or does not end in one.  A null szLine does nothing
 * and returns 1.  With a null or empty key list and LINE_ADD_AFTER, szLine
 * is appended in place as it is (no LF added after it; the file is created
 * when missing) and the result is 0.  Otherwise the file is rewritten even
 * when no line matched.  Returns 1 when a line matched; 0 after the append,
 * or with ERR_KEY_NOT_FOUND when no line matched; -1 with ERR_BAD_PARAMETERS
 * (null file or separators, flags other than 0 and LINE_ADD_AFTER),
 * ERR_READ_FAILED, the matcher's code or a rewrite code.
 */
VLIBC_API int VLIBCFileAddLineByKey(const char *szFile, const struct SzList *pKeys,
                                    const char *szLine, int flags, const char *szSeparators);

/*
 * Puts szLine (null: the empty string, which removes) in place of every line
 * that VLIBCFileMatch accepts, adding an LF when szLine is not empty and does
 * not end in one; when no line matches, szLine is appended as it is.
 * Returns the number replaced, or 1 after the append; -1 with
 * ERR_BAD_PARAMETERS (null file, keys or separators, a key list without
 * items), ERR_READ_FAILED, the matcher's code or a rewrite code.
 */
VLIBC_API int VLIBCFileSetLineByKey(const char *szFile, const struct SzList *pKeys,
                                    const char *szLine, const char *szSeparators);

/* ---- Commenting, inversion and BOM stripping --------------------------- */

/*
 * Whole-file transformations, each written as a new copy that takes the
 * file's place (safe replacement, as above: owner, group and mode kept,
 * nothing left after a failure).  Blanks are SPACE and TAB.
 */

/*
 * Comments out (mode 0: '#' put before the line) or in (any other mode: the
 * leading blanks and the '#' removed) every line that holds szPattern from
 * its first byte that is not a blank on ('#' included when commenting in).
 * Lines already in the wanted state are copied.  Returns 1; 0 with
 * ERR_KEY_NOT_FOUND when no line changed (the file untouched); -1 with
 * ERR_BAD_PARAMETERS (null argument) or a rewrite code (a read error gives
 * ERR_WRITE_FAILED).
 */
VLIBC_API int VLIBCFileLineComment(const char *szFile, const char *szPattern, int mode);

#define COMMENT_LAST 0x001   /* change the last matching line, not the first */
#define COMMENT_PREFIX 0x002 /* the text after the blanks begins with the pattern */
#define COMMENT_ADD 0x100    /* comment out with ';'; without it, remove a leading ';' */

/*
 * Comments one line out or in with ';'.  With COMMENT_ADD the candidates are
 * the lines that begin with neither ';' nor '#', which get ';' put before
 * them; without it the lines that begin with ';', which lose it.  A
 * candidate matches when it holds szPattern anywhere (marker included), or
 * with COMMENT_PREFIX when its text after the marker and blanks begins with
 * szPattern less its leading blanks.  The first matching candidate changes,
 * or the last with COMMENT_LAST.  The copy is the fixed path
 * "/etc/skel/tempErrVLIBCFileComment", shared by every caller on the system;
 * calls take turns on an exclusive flock of "/etc/skel" held for the whole
 * call (across processes and threads alike), waiting for it at most 10
 * seconds.  A stale copy there is removed and the copy made afresh, never
 * through a link.  A copy on another file system is moved with
 * "/bin/mv -f".  Returns 1; 0 with ERR_KEY_NOT_FOUND when nothing matched
 * (the file untouched); -1 with ERR_BAD_PARAMETERS (null or empty pattern),
 * ERR_LOCK_FAILED (the turn did not come within the wait, errno ETIMEDOUT),
 * ERR_READ_FAILED (the file cannot be opened or read, or is a directory),
 * ERR_CREATE_FAILED (the copy cannot be made, "/etc/skel" cannot be opened),
 * ERR_WRITE_FAILED or ERR_RENAME_FAILED (also when the move fails).
 */
VLIBC_API int VLIBCFileComment(const char *szFile, const char *szPattern, int flags);

/*
 * Reverses the order of the lines of szFile; a last line that lacks its LF
 * gets one when it is not written last.  The whole file is held in memory.
 * The copy's name is the path followed by the process id, '-' and a counter
 * (VLIBCFileITmpName), made only where nothing is, never through a link.
 * Returns 0, or -1: without a code for a null path or one that cannot be
 * opened, is not a regular file or is refused by the writers' rules; the
 * code of VLIBCFileITmpName; ERR_OPEN_FAILED (the copy cannot be made),
 * ERR_READ_FAILED,
 * ERR_OUT_OF_MEMORY, ERR_WRITE_FAILED, or ERR_RENAME_FAILED (also logged).
 */
VLIBC_API int VLIBCFileIInverse(const char *szFile);

/*
 * Removes the UTF-8 byte-order mark EF BB BF from the start of szFile; a file
 * without one is not touched.  The copy's name must fit 491 bytes, so paths
 * of more than 483 bytes fail with ERR_OPEN_FAILED.  Returns 0 (mark removed,
 * or none was there), or -1 with ERR_BAD_PARAMETERS (null or empty path),
 * ERR_READ_FAILED (an empty file), or a rewrite code (a read error gives
 * ERR_WRITE_FAILED).
 */
VLIBC_API int VLIBCFileUTF8BomStrip(const char *szFile);

/* ---- File metadata and directory helpers ------------------------------- */

/*
 * The metadata functions use the host's struct stat and struct timespec:
 * a C program compiled in strict ISO mode defines _POSIX_C_SOURCE 200809L
 * (or _GNU_SOURCE, _DEFAULT_SOURCE, _XOPEN_SOURCE) to see them.
 */
#if defined(__cplusplus) || !defined(__STRICT_ANSI__) || defined(_POSIX_C_SOURCE) ||               \
    defined(_XOPEN_SOURCE) || defined(_GNU_SOURCE) || defined(_DEFAULT_SOURCE)

#include <sys/stat.h>
#include <time.h>

/*
 * The extended stat record that the appliance kernel fills.  On this host it
 * is the host's struct stat, then the create time as a host struct timespec
 * (64-bit seconds, where the appliance's 32-bit seconds word would overflow
 * in 2038), then 16 bytes reserved for the kernel, which the library never
 * reads.  A time is unset when its seconds are 0 or -1.
 */
typedef struct ExtStat {
    struct stat stStat;            /* the standard fields (VEXOST_STD) */
    struct timespec tsCreate;      /* the create time (VEXOST_CRTIME) */
    unsigned char rgbReserved[16]; /* the kernel's */
} ExtStat;

/* The extended-stat flag word; other bits are passed on unchanged. */
#define VEXOST_STD 0x1                 /* fill stStat */
#define VEXOST_CRTIME 0x8              /* fill tsCreate */
#define VEXOST_IS_CASELESS 0x10000000u /* resolve the path without regard to case */

/*
 * Times for VLIBCFileUTime, host timespecs in this order.  The first two go
 * to utimensat as its array, so their nanoseconds may be UTIME_NOW or
 * UTIME_OMIT.
 */
typedef struct FileTimes {
    struct timespec tsAccess;
    struct timespec tsModify;
    struct timespec tsCreate;
} FileTimes;

/* The VLIBCFileUTime flag word. */
#define FILE_UTIME_AMTIME 0x0001   /* set access and modification time */
#define FILE_UTIME_CRTIME 0x0002   /* set the create time */
#define FILE_UTIME_NOFOLLOW 0x1000 /* utimensat does not follow a final link */
#define FILE_UTIME_LOG 0x2000      /* log a failed call to syslog */

/*
 * How the kernel calls are reached on this host: the stat calls use statx,
 * whose birth time is the create time when the file system reports a
 * non-zero one.  Otherwise the create time is derived from the other three
 * times: the earliest of change, modification and access time, or the
 * earlier of change and modification time when that earliest one is unset.
 * A caseless lookup resolves each component of the path in turn: a name
 * that exists as given wins; otherwise the directory is scanned for names
 * equal to it under Unicode default case folding (full folding, not the
 * Turkic rules; names that are not UTF-8 compare only as given), and of
 * several such names the lowest in byte order wins.  A link met on the way
 * is followed as the kernel follows it.  This kernel cannot set a create
 * time: that call fails with ENOSYS.
 *
 * The stat functions fill *pSt as the flags ask (VEXOST_STD, VEXOST_CRTIME)
 * and, when VEXOST_CRTIME is asked and no create time came, derive one by
 * the rule above (from the record's own times with VEXOST_STD, else from a
 * second call that asks VEXOST_STD only, into a record of its own).  They
 * return 0, or -1 with ERR_BAD_PARAMETERS (logged: a null path or record, a
 * negative descriptor, VEXOST_IS_CASELESS given to VLIBCFileStat or
 * VLIBCFileLStat) or ERR_READ_FAILED (the call failed; errno as it left
 * it).
 */
VLIBC_API int VLIBCFileStat(const char *szFilePath, unsigned int flags, ExtStat *pSt);
/* As VLIBCFileStat, but a final symbolic link is not followed. */
VLIBC_API int VLIBCFileLStat(const char *szFilePath, unsigned int flags, ExtStat *pSt);
/* As VLIBCFileStat, resolving the path without regard to case. */
VLIBC_API int VLIBCFileCaselessStat(const char *szFilePath, unsigned int flags, ExtStat *pSt);
/* As VLIBCFileLStat, resolving the path without regard to case. */
VLIBC_API int VLIBCFileCaselessLStat(const char *szFilePath, unsigned int flags, ExtStat *pSt);
/*
 * As VLIBCFileStat on an open descriptor; VEXOST_IS_CASELESS fails with
 * ERR_NOT_SUPPORTED (not logged).
 */
VLIBC_API int VLIBCFileFStat(int fd, unsigned int flags, ExtStat *pSt);

/*
 * Stores the create time of szFilePath (resolved without regard to case
 * when caseless is exactly 1) in *pTimeSpec; when there is none, the time
 * derived from pSt's times (a record the caller has, may be null) or from
 * the file's own.  Returns 0, or -1 with ERR_BAD_PARAMETERS (logged: null
 * path or result) or ERR_READ_FAILED (the stat call failed).
 */
VLIBC_API int VLIBCFileCreateTimeGet(const char *szFilePath, const ExtStat *pSt, int caseless,
                                     struct timespec *pTimeSpec);

/*
 * Sets the access and modification times (FILE_UTIME_AMTIME; a null pTime
 * sets both to now) and then the create time (FILE_UTIME_CRTIME, pTime
 * required).  Flags with neither do nothing.  Returns 0, or -1 with
 * ERR_BAD_PARAMETERS (logged: null path, or FILE_UTIME_CRTIME without
 * times), ERR_NOT_SUPPORTED (the call failed with EPERM, EACCES or ENOSYS,
 * as setting a create time does on this host) or ERR_SYS_UNKNOWN (any other
 * errno).  A failed first call leaves the create time alone.  The path is
 * taken by the writers' rules above: its directory is walked safely, and a
 * final link is followed only in a directory that nobody but root and the
 * caller can write; elsewhere it is refused with ERR_SYS_UNKNOWN (errno
 * ELOOP) unless FILE_UTIME_NOFOLLOW asks for the link's own times.
 */
VLIBC_API int VLIBCFileUTime(const char *szFilePath, int flags, const FileTimes *pTime);

#endif

/*
 * Makes sure a regular file is at szPath: an existing one (links followed)
 * is left as it is, times included; otherwise an empty file is created
 * (0666 less the umask) by the writers' rules above: whole, through a
 * temporary file linked into place, never through a link at the name.
 * Returns 0 when a regular file is there afterwards; -1 with
 * ERR_BAD_PARAMETERS for a null path, or -1 without a code (and a syslog
 * line) when it cannot be created (a missing directory, a dangling link, a
 * FIFO, a directory in its place).
 */
VLIBC_API int VLIBCFileTouch(const char *szPath);

/*
 * Returns 1 when szPath (absolute, longer than "/") names a directory, links
 * followed; else 0.  A path that is null, relative or "/" sets
 * ERR_BAD_PARAMETERS (and logs it); a failed stat sets no code.
 */
VLIBC_API int VLIBCFileCheckDir(const char *szPath);

/*
 * Appends to *ppList the names of the entries of szDir (not "." and "..")
 * that are directories (ENUM_DIR_DIRS) or regular files (ENUM_DIR_FILES),
 * links followed (a dangling link is left out; flags with neither bit mean
 * both), in the order the directory yields them; with szPattern, only names
 * that VLIBCILineMatch accepts under the whole flag word.  A failed push is
 * skipped.  Returns the list's nItem after the call (earlier items count),
 * or -1 with ERR_BAD_PARAMETERS (null directory or list address, negative
 * flags) or ERR_OPEN_FAILED (the directory cannot be opened).
 */
VLIBC_API int VLIBCFileEnumDir(const char *szDir, const char *szPattern, struct SzList **ppList,
                               int flags);

VLIBC_END_DECLS

#endif
