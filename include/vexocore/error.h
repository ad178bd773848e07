/*
 * Error state and error codes.
 *
 * The library keeps one process-wide error state: the code of the most recent
 * failure, and the name of the library source file and the line that set it.
 * Every function that fails sets it and returns its failure value (-1 or null,
 * or 0 where its comment says so); a function that succeeds leaves the state
 * as it was.  Nothing in the library clears it.
 *
 * Threads: every function here may be called from several threads at once.
 * The state is still one for the process, not one per thread: a thread may
 * read another thread's failure, and a thread that needs the state of its
 * own failure serialises its calls.  The library stores it without a data
 * race, and VLIBCErrGetRecord reads its fields as one record, all from the
 * same failure (VLIBCErrGet, VLIBCErrorGetFile and VLIBCErrorGetLine one
 * after the other may mix two failures).  vexoerrno and volerr stay plain
 * variables for the callers that read them directly; such a read races
 * with another thread's failure, as any plain read does.
 *
 * An error code is an index into rgszErrMsg shifted left by 8, so the low
 * 8 bits of every code the library sets are 0.  A few codes lie on an empty
 * entry of the table or beyond it; they are valid codes without a name.
 */
#ifndef VEXOCORE_ERROR_H
#define VEXOCORE_ERROR_H

#include <vexocore/defs.h>

VLIBC_BEGIN_DECLS

/*
 * The codes that have a name in rgszErrMsg, in table order: X(name, code).
 * ERR_NOT_ENOUGH_MEMORY is also the code of a caller's buffer that is too
 * small; ERR_OUT_OF_MEMORY is the usual code of a failed allocation.
 */
#define VLIBC_ERROR_NAMES(X)                                                                       \
    X(ERR_SUCCESS, 0x0000)                                                                         \
    X(ERR_NOT_ENOUGH_MEMORY, 0x0100)                                                               \
    X(ERR_OUT_OF_MEMORY, 0x0200)                                                                   \
    X(ERR_ACCESS_DENIED, 0x0300)                                                                   \
    X(ERR_LOCK_FAILED, 0x0400)                                                                     \
    X(ERR_UNLOCK_FAILED, 0x0500)                                                                   \
    X(ERR_PATH_NOT_FOUND, 0x0600)                                                                  \
    X(ERR_FILE_NOT_FOUND, 0x0700)                                                                  \
    X(ERR_FILE_EXISTS, 0x0800)                                                                     \
    X(ERR_OPEN_FAILED, 0x0900)                                                                     \
    X(ERR_READ_FAILED, 0x0A00)                                                                     \
    X(ERR_WRITE_FAILED, 0x0B00)                                                                    \
    X(ERR_CREATE_FAILED, 0x0C00)                                                                   \
    X(ERR_BAD_PARAMETERS, 0x0D00)                                                                  \
    X(ERR_INVALID_SERVERNAME, 0x0E00)                                                              \
    X(ERR_INVALID_DOMAINNAME, 0x0F00)                                                              \
    X(ERR_INVALID_NETNAME, 0x1000)                                                                 \
    X(ERR_SERVER_UNREACHABLE, 0x1100)                                                              \
    X(ERR_INVALID_SHARENAME, 0x1200)                                                               \
    X(ERR_SHARE_EXISTS, 0x1300)                                                                    \
    X(ERR_NO_SUCH_SHARE, 0x1400)                                                                   \
    X(ERR_TOO_MANY_SHARES, 0x1500)                                                                 \
    X(ERR_INVALID_GROUPNAME, 0x1600)                                                               \
    X(ERR_GROUP_EXISTS, 0x1700)                                                                    \
    X(ERR_NO_SUCH_GROUP, 0x1800)                                                                   \
    X(ERR_TOO_MANY_GROUPS, 0x1900)                                                                 \
    X(ERR_INVALID_USERNAME, 0x1A00)                                                                \
    X(ERR_INVALID_PASSWORDNAME, 0x1B00)                                                            \
    X(ERR_USER_EXISTS, 0x1C00)                                                                     \
    X(ERR_NO_SUCH_USER, 0x1D00)                                                                    \
    X(ERR_WRONG_PASSWORD, 0x1E00)                                                                  \
    X(ERR_TOO_MANY_USERS, 0x1F00)                                                                  \
    X(ERR_KEY_NOT_FOUND, 0x2000)                                                                   \
    X(ERR_KEY_EXISTS, 0x2100)                                                                      \
    X(ERR_SECTION_NOT_FOUND, 0x2200)                                                               \
    X(ERR_SECTION_EXISTS, 0x2300)                                                                  \
    X(ERR_NOT_ENOUGH_QUOTA, 0x2400)                                                                \
    X(ERR_NOT_ENOUGH_VOLUME_SPACE, 0x2500)                                                         \
    X(ERR_SEEK_FAILED, 0x2600)                                                                     \
    X(ERR_STAT_FAILED, 0x2700)                                                                     \
    X(ERR_RENAME_FAILED, 0x2800)                                                                   \
    X(ERR_NOT_ENOUGH_SPACE, 0x2900)                                                                \
    X(ERR_OP_FAILURE, 0x2A00)                                                                      \
    X(ERR_DEV_UNCONFIG, 0x2B00)                                                                    \
    X(ERR_DEV_UNMOUNTED, 0x2C00)                                                                   \
    X(ERR_OP_UNREGISTERED, 0x2D00)                                                                 \
    X(ERR_TIMER_EXPIRED, 0x2E00)                                                                   \
    X(ERR_READ_GEO, 0x3000)                                                                        \
    X(ERR_USAGE, 0x3100)                                                                           \
    X(ERR_UPDATE_OFFSET, 0x3200)                                                                   \
    X(ERR_CHECKSUM, 0x3300)                                                                        \
    X(ERR_OPEN_RAWDEVICE, 0x3400)                                                                  \
    X(ERR_OPEN_OPTFILE, 0x3500)                                                                    \
    X(ERR_READ_RAWDEVICE, 0x3600)                                                                  \
    X(ERR_WRITE_RAWDEVICE, 0x3700)                                                                 \
    X(ERR_BADPATCH, 0x3800)                                                                        \
    X(ERR_FORMAT_ERROR, 0x4000)                                                                    \
    X(ERR_NO_VOLUME_ID, 0x6000)                                                                    \
    X(ERR_NO_DISK_ID, 0x6100)                                                                      \
    X(ERR_NOT_ENOUGH_SD, 0x6200)                                                                   \
    X(ERR_SD_SIZE_NOT_ALIGN, 0x6300)                                                               \
    X(ERR_DEVICE_BUSY, 0x6400)                                                                     \
    X(ERR_INVALID_SD, 0x6500)                                                                      \
    X(ERR_FORMAT_FAIL, 0x6600)                                                                     \
    X(ERR_CANNOT_REBUILD_DISK, 0x6700)                                                             \
    X(ERR_BROKEN_RAID_CONF, 0x6800)                                                                \
    X(ERR_DISK_TOO_SMALL, 0x6900)                                                                  \
    X(ERR_CANNOT_GET_MNTINFO, 0x6A00)                                                              \
    X(ERR_BROKEN_DISK_INFO, 0x6B00)                                                                \
    X(ERR_DISK_IO_FAILED, 0x6C00)                                                                  \
    X(ERR_BAD_DISKSECTOR, 0x6D00)                                                                  \
    X(ERR_UDPD_INVALID_HANDLE, 0x7100)                                                             \
    X(ERR_UDPD_RUNNING_HANDLE, 0x7200)                                                             \
    X(ERR_UDPD_INVALID_EVENT, 0x7300)                                                              \
    X(ERR_UDPD_INVALID_PARAMETER, 0x7400)                                                          \
    X(ERR_UDPD_EXIT_ABNORMAL, 0x7500)                                                              \
    X(ERR_UDPD_NOT_ENOUGH_SPACE, 0x7600)                                                           \
    X(ERR_UDPD_TIMEOUT, 0x7700)                                                                    \
    X(ERR_UDPD_INIT_FAIL, 0x7800)                                                                  \
    X(ERR_UDPD_SEND_FAIL, 0x7900)                                                                  \
    X(ERR_UDPD_RECV_FAIL, 0x7A00)                                                                  \
    X(ERR_UNKNOWN, 0x8000)                                                                         \
    X(ERR_SYS_UNKNOWN, 0x8100)                                                                     \
    X(ERR_VOLUME_SIZE_TOO_LARGE, 0x8200)                                                           \
    X(ERR_YP_BIND, 0x9000)

/* The codes without a name in rgszErrMsg: X(name, code). */
#define VLIBC_ERROR_UNNAMED(X)                                                                     \
    X(ERR_READ_ONLY_FS, 0x8400)       /* closing a database on a read-only file system */          \
    X(ERR_FORK_FAILED, 0x9700)        /* fork failed */                                            \
    X(ERR_NOT_A_DIRECTORY, 0xA000)    /* a module entry that is not a directory */                 \
    X(ERR_INTERRUPTED, 0xA700)        /* a database operation interrupted by a signal */           \
    X(ERR_BDB_FORMAT, 0xB100)         /* a database file of the wrong format */                    \
    X(ERR_BDB_GET_FAILED, 0xB200)     /* a record read failed */                                   \
    X(ERR_BDB_PUT_FAILED, 0xB300)     /* a record write failed */                                  \
    X(ERR_BDB_DEL_FAILED, 0xB400)     /* a record delete failed */                                 \
    X(ERR_BDB_END_OF_RECORDS, 0xB500) /* a cursor walk found no further record */                  \
    X(ERR_DUMP_TOO_LONG, 0xBF00)      /* a joined list does not fit the caller's buffer */         \
    X(ERR_NOT_SUPPORTED, 0xD900)      /* the kernel lacks or refused an extended file call */

#define VLIBC_ERROR_ENUM_(name, code) name = code,
enum VLIBCErrorCode { VLIBC_ERROR_NAMES(VLIBC_ERROR_ENUM_) VLIBC_ERROR_UNNAMED(VLIBC_ERROR_ENUM_) };
#undef VLIBC_ERROR_ENUM_

/* The last error code set (0 at start). */
VLIBC_API extern int vexoerrno;
/* Number of entries of rgszErrMsg: 145. */
VLIBC_API extern int errNum;
/* Last volume error, read and written through VLIBCVolGetErr / VLIBCVolISetErr. */
VLIBC_API extern int volerr;
/* Disk- and RAID-error values kept for callers; the library never uses them. */
VLIBC_API extern int gDiskErr;
VLIBC_API extern int gRaidErr;
/*
 * Name of each code: rgszErrMsg[code >> 8] is the code's name ("ERR_LOCK_FAILED"
 * for 0x0400), or "" for an index without a name.  errNum entries.
 */
VLIBC_API extern const char *const rgszErrMsg[];

/* Returns the last error code set (vexoerrno). */
VLIBC_API int VLIBCErrGet(void);
/* Sets the error code; the source-file name becomes null and the line 0. */
VLIBC_API void VLIBCErrSet(int code);
/*
 * Sets the error code with the source-file name and line that report it.
 * The name pointer is stored as given, not copied: pass a string that lives
 * as long as the process (a literal).
 */
VLIBC_API void VLIBCErrSetEx(int code, const char *szFile, int line);
/* Returns the source-file name of the error state, or null when none was given. */
VLIBC_API const char *VLIBCErrorGetFile(void);
/* Returns the line of the error state, or 0 when none was given. */
VLIBC_API int VLIBCErrorGetLine(void);
/* The error state as VLIBCErrGetRecord reads it, all fields of one failure. */
typedef struct VLIBCErrRecord {
    int iCode;          /* the code (vexoerrno) */
    const char *szFile; /* source-file name, null when none was given */
    int iLine;          /* line, 0 when none was given */
    int iErrno;         /* errno of the failure, as VLIBCErrGetErrno */
} VLIBCErrRecord;
/*
 * Beyond the library's original interface: returns the code of the error
 * state and, when record is not null, fills it with the code, file, line and
 * errno of that same failure, read at one moment even while other threads
 * fail.  Sets no code.
 */
VLIBC_API int VLIBCErrGetRecord(VLIBCErrRecord *record);
/*
 * Returns the errno value that the failure recorded last by the library came
 * with: the operating system's reason when a system call failed (ENOENT,
 * EACCES, ENOSPC, ...).  It is 0 after VLIBCErrSet and VLIBCErrSetEx, and
 * may be 0 or unrelated for a failure that no system call caused (a missing
 * key, a bad argument).  Sets no code.
 */
VLIBC_API int VLIBCErrGetErrno(void);
/*
 * Returns the name of an error code ("ERR_LOCK_FAILED" for 0x0400), also for
 * the codes without an entry in rgszErrMsg ("ERR_FORK_FAILED" for 0x9700),
 * or null for a value that is no code of the library.  The string is static.
 * Sets no code.
 */
VLIBC_API const char *VLIBCErrName(int code);
/*
 * Writes the name of the current code and a newline to standard output (an
 * empty line for an index without a name).  Codes with low bits set, negative
 * codes and indexes beyond the table print nothing.
 */
VLIBC_API void VLIBCErrPrint(void);
/*
 * Creates the log file at path, or empties it, and syncs it to disk.  A null
 * path or a file that cannot be opened (or that the file writers' rules
 * refuse, see VLIBCErrLogSet) does nothing and sets no code.
 */
VLIBC_API void VLIBCErrLogInitial(const char *path);
/*
 * Appends text, exactly as given, and a newline to the log file at path
 * (created when missing, 0666 less the umask), in one write, then syncs it.
 * The log is opened as the file writers open their targets (see file.h):
 * regular files only, no link followed in a world-writable directory.
 * Returns 0, or -1 with ERR_BAD_PARAMETERS (null path or text),
 * ERR_OPEN_FAILED (cannot open or create, or refused: a device, a FIFO, a
 * planted link or file) or ERR_WRITE_FAILED (a write failed).
 */
VLIBC_API int VLIBCErrLogSet(const char *path, const char *text);
/* Returns volerr. */
VLIBC_API int VLIBCVolGetErr(void);
/* Stores value in volerr. */
VLIBC_API void VLIBCVolISetErr(int value);
/* Kept for callers of older releases: they do nothing and return at once. */
VLIBC_API void VLIBCErrorBackTracePrint(void);
VLIBC_API void VLIBCErrorBackTraceLog(void);
VLIBC_API void VLIBCErrorBackTracePanic(void);

VLIBC_END_DECLS

#endif
