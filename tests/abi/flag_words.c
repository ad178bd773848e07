/*
 * Every flag and lock-word macro of the public headers, used as callers use
 * them: combined with a caller's variable and passed to the parameter it is
 * for.  Compiled (never run) as C and as C++ with -Wconversion
 * -Wsign-conversion, so that a macro of the wrong signedness for its
 * parameter is a warning here before it is one in a caller's build.
 */
/* The metadata functions need POSIX's struct stat in strict C. */
#define _POSIX_C_SOURCE 200809L

#include <vexocore/bdb.h>
#include <vexocore/file.h>
#include <vexocore/proc.h>

#include <stddef.h>
#include <sys/file.h>

int vexo_flag_words(int op, int flags, unsigned int stat_flags, BdbHandle *db);

int vexo_flag_words(int op, int flags, unsigned int stat_flags, BdbHandle *db) {
    static const int lock_bits[] = {
        VLIBC_LOCK_VEXOINFO,     VLIBC_LOCK_PW,          VLIBC_LOCK_GR,
        VLIBC_LOCK_RC,           VLIBC_LOCK_HOST,        VLIBC_LOCK_SMB,
        VLIBC_LOCK_EXPORTS,      VLIBC_LOCK_NW,          VLIBC_LOCK_APPLE,
        VLIBC_LOCK_SNMP,         VLIBC_LOCK_WIN,         VLIBC_LOCK_TAPEBKP,
        VLIBC_LOCK_CONNECT,      VLIBC_LOCK_USBIDMAP,    VLIBC_LOCK_DUSERUID,
        VLIBC_LOCK_DUSERGID,     VLIBC_LOCK_FSTAB,       VLIBC_LOCK_HOTSWAP,
        VLIBC_LOCK_SPACE,        VLIBC_LOCK_TTYS1,       VLIBC_LOCK_SRVMGR,
        VLIBC_LOCK_VEXOMOUNT,    VLIBC_LOCK_LUNBKPTASK,  VLIBC_LOCK_LUNBKP_ENV,
        VLIBC_LOCK_PKG,          VLIBC_LOCK_FTP_CURRLOG, VLIBC_LOCK_SSHD_REFERNCE,
        VLIBC_LOCK_SFTP_CURRLOG,
    };
    ExtStat st;
    char line[64];
    size_t i;
    int r = 0;
    for (i = 0; i < sizeof lock_bits / sizeof lock_bits[0]; ++i) {
        r |= VLIBCFileLock(lock_bits[i] | op, 5);
        r |= VLIBCFileUnlock(lock_bits[i] | LOCK_UN);
    }
    r |= VLIBCFileLock(VLIBC_LOCK_VEXOINFO | LOCK_EX | LOCK_NB, 5);
    r |= VLIBCFileLock(VLIBC_LOCK_SFTP_CURRLOG | VLIBC_LOCK_PW | op, 5);
    r |= VLIBCFileResetLock(VLIBC_LOCK_SFTP_CURRLOG);

    r |= VLIBCFileGetLine("f", "p", line, (int)sizeof line,
                          LINE_MATCH_LAST | LINE_MATCH_PREFIX | LINE_MATCH_SUFFIX | flags);
    r |= VLIBCILineMatch("l", "p", LINE_MATCH_CASELESS | flags);
    r |= VLIBCFileAddLine("f", "p", "l", LINE_ADD_AFTER | flags);
    r |= VLIBCFileLineComment("f", "p", COMMENT_LAST | COMMENT_PREFIX | COMMENT_ADD | flags);
    r |= VLIBCFileEnumDir("d", "*", NULL, ENUM_DIR_DIRS | ENUM_DIR_FILES | flags);
    r |= VLIBCFileUTime(
        "f", FILE_UTIME_AMTIME | FILE_UTIME_CRTIME | FILE_UTIME_NOFOLLOW | FILE_UTIME_LOG | flags,
        NULL);
    r |= VLIBCFileStat("f", VEXOST_STD | VEXOST_CRTIME | VEXOST_IS_CASELESS | stat_flags, &st);

    r |= VLIBCProcForkEx(PROC_FORK_NULL_STDIO | PROC_FORK_CLOSE_LOCKS | PROC_FORK_CLOSE_FDS |
                         PROC_FORK_PATH_ONLY_ENV | PROC_FORK_CHDIR_ROOT | PROC_FORK_NEW_SESSION |
                         PROC_FORK_DETACH | flags);
    r |= VLIBCOperationRegister(1, OP_REG_CHECK_ONLY | OP_REG_IGNORE_SOFT | flags, NULL, NULL, 0);

    r |= VLIBCBdbCursorSetType(db, BDB_CURSOR_SET);
    r |= VLIBCBdbCursorSetType(db, BDB_CURSOR_FIRST | flags);
    r |= VLIBCBdbCursorSetType(db, BDB_CURSOR_LAST);
    r |= VLIBCBdbCursorSetType(db, BDB_CURSOR_NEXT);
    r |= VLIBCBdbCursorSetType(db, BDB_CURSOR_PREV);
    return r;
}
