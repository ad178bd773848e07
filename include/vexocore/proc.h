/*
 * Processes: running programs (detached, in the background, under a time
 * limit), inspecting processes through /proc, pid files and exclusive lock
 * files, the operation registry that refuses conflicting operations, and
 * counting the file services' client connections and finding the Windows
 * file-server processes that serve a user or a share.
 *
 * Children.  Programs are started with an argument vector and never through
 * a shell (but for VLIBCSystem, whose job that is).  The program path is used
 * as given, without a PATH search.  A child that the library starts to run a
 * program never keeps the caller's named lock descriptors (file.h): they are
 * closed in the child without unlocking, so the caller's locks stay held.
 * Where a child's standard descriptors go to the null device, "/dev/null" is
 * opened read-write and put on descriptors 0, 1 and 2; when it cannot be
 * opened the child keeps the descriptors it inherited.
 *
 * Wait status: every waiting function here turns a child's wait status into
 * its exit status 0 to 255 when the child exited, and into -1 when a signal
 * ended it.
 *
 * SIGCHLD: VLIBCExec, VLIBCExecv and the timed executions clear the
 * SA_NOCLDWAIT flag of the SIGCHLD action for the duration of the call, so
 * that their child can be waited for, and leave the action as they found it.
 * The timed executions install a handler of their own during the call.
 *
 * Threads: the process's SIGCHLD action is one for all threads, so the
 * library serialises the functions that change it, VLIBCExec, VLIBCExecv
 * (with or without its wait), VLIBCTimedExec and VLIBCTimedExecWithEnv,
 * and VLIBCProcFork with them (its child would otherwise inherit a timed
 * execution's handler): one runs at a time, the others wait for it, for as
 * long as its program runs.  A SIGCHLD action that the caller changes
 * itself, from another thread or a handler, still races with them, and a
 * SIGCHLD handler of the caller that reaps children can take their child's
 * status first.  The other functions here may be called from several
 * threads at once; the pid list and record a function fills belong to the
 * caller.
 */
#ifndef VEXOCORE_PROC_H
#define VEXOCORE_PROC_H

#include <vexocore/defs.h>

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

VLIBC_BEGIN_DECLS

/* ---- Command execution ------------------------------------------------- */

/* Option bits of VLIBCProcForkEx; all other bits are ignored. */
#define PROC_FORK_NULL_STDIO 0x01    /* descriptors 0 to 2 on the null device */
#define PROC_FORK_CLOSE_LOCKS 0x02   /* the named lock descriptors closed */
#define PROC_FORK_CLOSE_FDS 0x04     /* the lock descriptors and every one from 3 up */
#define PROC_FORK_PATH_ONLY_ENV 0x08 /* environment reduced to "PATH" */
#define PROC_FORK_CHDIR_ROOT 0x10    /* working directory "/" */
#define PROC_FORK_NEW_SESSION 0x20   /* a new session (setsid) */
#define PROC_FORK_DETACH 0x40        /* fork twice: the grandchild runs on */

/*
 * Runs szPath fully detached (standard descriptors on the null device, no
 * lock descriptors, a new session, "/" as working directory, the environment
 * reduced to "PATH") with szPath as argv[0] and the arguments up to the first
 * null one, and waits for it.  Returns its exit status 0 to 255 (255 when the
 * program cannot be executed; no code is set then), 0 when the wait finds no
 * child (a SIGCHLD handler of the caller reaped it), or -1 with
 * ERR_OP_FAILURE (no child could be started, a signal ended the program, or
 * the wait failed).
 */
VLIBC_API int VLIBCExec(const char *szPath, const char *szArg1, const char *szArg2,
                        const char *szArg3, const char *szArg4);

/*
 * Runs szPath with the vector argv (null-terminated, passed unchanged, so
 * argv[0] is the caller's), standard descriptors on the null device; the
 * child keeps the caller's environment, session, working directory and
 * other descriptors (but the lock descriptors).  With fWait non-zero,
 * returns the exit status 0 to 255, or -1 when a signal ended the program,
 * the wait failed or the program cannot be executed.  With fWait zero,
 * returns 0 at once and the caller reaps the child; a program that cannot
 * be executed gives 0 too, and no child is left to reap.  Returns -1 when no
 * child can be started.  Sets no error code.
 */
VLIBC_API int VLIBCExecv(const char *szPath, char *const argv[], int fWait);

/*
 * Starts szPath as VLIBCExec does, but keeping the caller's environment and
 * working directory, and returns at once: the child's pid, which the caller
 * reaps (or it ignores SIGCHLD).  Returns -1 with ERR_OP_FAILURE when no
 * child can be started, and also when the program cannot be executed: that
 * failure is known before the call returns, and no child is left.
 */
VLIBC_API pid_t VLIBCBackgroundExec(const char *szPath, const char *szArg1, const char *szArg2,
                                    const char *szArg3, const char *szArg4);

/*
 * Runs a shell command line with the C library's system().  Returns 0 for a
 * null command (nothing is run), else system()'s result unchanged (a raw
 * wait status, or -1).  Sets no error code.  The command line is run by the
 * shell: a caller that builds it from outside input quotes that input first
 * (VLIBCEncShParam).
 */
VLIBC_API int VLIBCSystem(const char *szCommand);

/*
 * Forks; the child's standard descriptors go to the null device.  Returns 0
 * in the child and the child's pid in the caller, or -1 (logged "fork error")
 * when the fork fails.
 */
VLIBC_API pid_t VLIBCProcFork(void);

/*
 * Flushes every stdio stream and forks; the child applies the PROC_FORK_*
 * options in iOptions.  Returns 0 in the child (with PROC_FORK_DETACH, in
 * the grandchild, whose parent is then the init process).  In the caller:
 * the child's pid, or with PROC_FORK_DETACH 1 once the intermediate child
 * has ended well and -1 when it could not fork again; -1 with
 * ERR_FORK_FAILED when the first fork fails.
 */
VLIBC_API int VLIBCProcForkEx(int iOptions);

/*
 * Forks twice so that the surviving process is not the caller's child.
 * Returns 0 in the grandchild (after a one-second pause, descriptors 0 to 2
 * on the null device), 1 in the caller once the intermediate child has been
 * reaped, -1 when the first fork fails (no code).  Only the intermediate
 * child is waited for: other children of the caller keep their status.
 */
VLIBC_API int VLIBCProcForkChildNoWait(void);

/*
 * Writes szSrc into szDst (cbDst bytes) with a backslash before every byte,
 * for use in shell command lines: n bytes need 2n + 1.  Returns 0, or -1
 * when an argument is null or szDst is too small (what fits is written and
 * terminated).  Sets no error code.
 */
VLIBC_API int VLIBCEncShParam(const char *szSrc, char *szDst, int cbDst);

/* ---- Timed execution --------------------------------------------------- */

/*
 * Runs szProg (also argv[0]) with the arguments that follow, up to the first
 * null pointer and at most 30 (further ones are ignored), in a new session
 * with "/" as working directory, descriptors 0 to 2 on the null device and
 * the environment reduced to "PATH", and waits at most ulSecTimeout seconds.
 * Returns the exit status 0 to 255 when the program ended within the limit
 * (255 when it cannot be executed); 0 with ERR_TIMER_EXPIRED when the limit
 * expired and the program was killed (SIGTERM, then SIGKILL) and reaped; 0
 * when the wait finds no child; -1 with ERR_BAD_PARAMETERS (a limit of 0, a
 * null or empty path; logged) or ERR_OP_FAILURE (no pipe or child could be
 * made, a signal other than the time-out's ended the program, or the wait
 * failed).  Another child of the caller that ends meanwhile does not end the
 * timed wait.
 */
VLIBC_API int VLIBCTimedExec(unsigned long ulSecTimeout, const char *szProg, ...);

/* As VLIBCTimedExec, but the program keeps the caller's environment. */
VLIBC_API int VLIBCTimedExecWithEnv(unsigned long ulSecTimeout, const char *szProg, ...);

/* ---- Process inspection ------------------------------------------------ */

/* The status record of a process, from "/proc/PID/status". */
typedef struct ProcInfo {
    int32_t pid;     /* the pid asked for */
    int32_t ppid;    /* parent pid ("PPid:") */
    char szName[16]; /* command name ("Name:"), at most 15 bytes */
    char chState;    /* state letter ("State:"): 'R', 'S', 'Z', ... */
    int32_t uid;     /* real user id ("Uid:", first number) */
    int32_t gid;     /* real group id ("Gid:", first number) */
    int32_t euid;    /* effective user id ("Uid:", second number) */
    int32_t egid;    /* effective group id ("Gid:", second number) */
} ProcInfo;

/*
 * Reads the status of pid into a new zero-filled record stored in *ppInfo,
 * which the caller frees with VLIBCProcFree.  The five fields are found by
 * their keys ("Name:", "State:", "PPid:", "Uid:", "Gid:") wherever they stand.
 * Returns 0, or -1 with ERR_BAD_PARAMETERS (pid of 0 or less, null ppInfo),
 * ERR_OUT_OF_MEMORY, ERR_OPEN_FAILED (no such process) or ERR_SYS_UNKNOWN (a
 * field missing, or unparsable: logged).
 */
VLIBC_API int VLIBCProcGetByPid(int pid, ProcInfo **ppInfo);

/* Frees a record of VLIBCProcGetByPid; does nothing for null. */
VLIBC_API void VLIBCProcFree(ProcInfo *pInfo);

/*
 * Compares the argv[0] of pid ("/proc/PID/cmdline" up to its first NUL) with
 * szText: equal (fExact non-zero) or containing it (fExact zero).  Returns 1
 * for a match, 0 for none or an empty command line (a kernel thread, a
 * zombie; logged), -1 with ERR_BAD_PARAMETERS (null text), ERR_OPEN_FAILED
 * (no such process) or ERR_OUT_OF_MEMORY.
 */
VLIBC_API int VLIBCProcCmdlineHasStr(unsigned int pid, int fExact, const char *szText);

/*
 * Lists the processes whose line "PID COMMAND-LINE" (the arguments joined by
 * spaces; "[name]" for a process without a command line, such as a kernel
 * thread) matches szPattern, a POSIX basic regular expression.  /proc is
 * read directly: no shell, no child, no temporary file.  Lines holding
 * "grep PATTERN" or "grep 'PATTERN'" are passed over, as the lines of a
 * filter of the listing would be.  Stores the pids of the first nCapacity
 * matches in pids, in listing order, and returns the number of matches
 * (which may exceed nCapacity), or -1 with ERR_BAD_PARAMETERS (null pattern,
 * null pids with a capacity above 0, or a pattern that is no regular
 * expression) or ERR_READ_FAILED (/proc cannot be read).
 */
VLIBC_API int VLIBCPs(const char *szPattern, int *pids, int nCapacity);

/*
 * Signals every process that VLIBCPs finds for szPattern: SIGKILL with fForce
 * non-zero, else SIGTERM, a 100 ms pause, and SIGKILL to whatever still
 * matches.  Never signalled, whatever matches: pid 1, the caller's own
 * process and kernel threads (the caller's parent and other ancestors may
 * be).  Returns the number signalled the first time (at most 256), or -1
 * with ERR_BAD_PARAMETERS (null pattern, or one that matches every line of
 * a process with a command line: one that matches each of "1 a" to "9 a"
 * and "1 \x01" to "9 \x01", the shortest such lines, as "", "^", ".",
 * "x*", " ", "[0-9]" and "^[1-9]" do) or VLIBCPs's code.
 */
VLIBC_API int VLIBCKill(const char *szPattern, int fForce);

/* Flags of VLIBCProcFind. */
#define PROC_FIND_NAME 0x1          /* match the whole process name, not the command line */
#define PROC_FIND_SIGNALLABLE 0x2   /* only what VLIBCKill would signal */
#define PROC_FIND_NOT_ANCESTORS 0x4 /* with PROC_FIND_SIGNALLABLE: nor the caller's ancestors */

/*
 * Beyond the process inspection of VLIBCPs, for tools that find processes
 * as pgrep does: fills pids, in the listing order, with the processes whose
 * command line (the arguments joined by single spaces, empty for a process
 * without one; never the pid) matches szPattern, a basic regular
 * expression; with PROC_FIND_NAME, whose name (the kernel's command name of
 * at most 15 bytes, "/proc/PID/comm") it matches whole, as pgrep -x does.
 * With iUid 0 or more, only processes of that effective user.  With
 * PROC_FIND_SIGNALLABLE, pid 1, the caller and kernel threads are left out
 * (and with PROC_FIND_NOT_ANCESTORS the caller's parent and its ancestors,
 * such as the shell whose command line holds the pattern, and their
 * children that still show their parent's command line, such as the other
 * side of that shell's pipeline before it runs its program), and a pattern
 * that matches every text is refused (one that matches the empty text or
 * the text "\x01", the shortest a process can show).  Returns the number of matches,
 * which may exceed nCapacity (only the first nCapacity pids are stored), or
 * -1 with ERR_BAD_PARAMETERS (null pattern, null pids with a capacity above
 * 0, no regular expression, a pattern refused as above) or ERR_READ_FAILED
 * (/proc cannot be read).
 */
VLIBC_API int VLIBCProcFind(const char *szPattern, int iFlags, int iUid, int *pids, int nCapacity);

/*
 * Returns 1 when VLIBCPs finds a process for szPattern, else 0 (also when it
 * fails; a null pattern sets ERR_BAD_PARAMETERS).
 */
VLIBC_API int VLIBCIsProcAlive(const char *szPattern);

/* Returns 1 when pid exists (signal 0 succeeds or is not permitted), else 0; sets no code. */
VLIBC_API int VLIBCProcAlive(pid_t pid);

/*
 * Returns 1 when the first process line (as VLIBCPs forms it) that matches
 * szName as a basic regular expression and does not hold "grep" holds szName
 * as a plain substring, else 0 (also for a null name).  Sets no code.
 */
VLIBC_API int VLIBCBlProcessIsAlive(const char *szName);

/* Returns a null pointer: it never names a process. */
VLIBC_API char *VLIBCGetProcessName(void);

/*
 * Returns 1 when the kernel module szName is loaded ("/sys/module/NAME" is a
 * directory), 0 when it is not, -1 with ERR_BAD_PARAMETERS (null or empty
 * name, or one holding '/'), ERR_NOT_A_DIRECTORY (the entry is no directory)
 * or ERR_STAT_FAILED.
 */
VLIBC_API int VLIBCModuleIsLoad(const char *szName);

/* ---- Pid files and exclusive locks ------------------------------------- */

/*
 * Pid files and lock files are opened as the library's writers open their
 * targets: never waiting on a FIFO, a symbolic link followed only in a
 * directory that is not world-writable, and only a regular file owned by
 * root or by the caller's effective user is used: a name planted in a
 * directory that others may write never makes the library write, lock or
 * signal through a file of someone else.  A missing file is created whole
 * through a temporary file beside it, never through a planted link.  A pid
 * file is read only when nobody else may have written it: not writable by
 * group or others, one link.
 */

/*
 * Writes the caller's pid ("%u\n") to szPath, created (mode 0644 less the
 * umask, so that readers accept it) or truncated.  Returns 0, or -1 (null path, a file that cannot
 * be opened or written, or one refused as above); sets no code.
 */
VLIBC_API int VLIBCProcPidFileCreate(const char *szPath);

/*
 * Returns the first number of the pid file szPath, 0 when it holds none, -1
 * for a null path or a file that cannot be opened or is refused; sets no code.
 */
VLIBC_API int VLIBCReadPidFile(const char *szPath);

/*
 * Sends signal iSignal (0 or more) to the pid of the pid file szPath.
 * Returns 0, or -1 with ERR_BAD_PARAMETERS (null path, negative signal),
 * ERR_OPEN_FAILED (no file, or no number in it) or ERR_SYS_UNKNOWN (the
 * signal cannot be sent: no such process, or not permitted).
 */
VLIBC_API int VLIBCProcSignalByPidFile(const char *szPath, int iSignal);

/*
 * Returns 1 when the process of the pid file szPath may be signalled (signal
 * 0), else 0: another user's process counts as not alive here.
 */
VLIBC_API int VLIBCProcAliveByPidFile(const char *szPath);

/*
 * Takes an exclusive flock on szPath (created when missing, mode 0644, never
 * removed), which excludes every other descriptor, those of this process
 * included.  While another holds it, retries every 200 ms, taking 200 from
 * *piBudgetMs at each wait.  Returns the descriptor that holds the lock
 * (release it with VLIBCReleaseExclusiveFileLock); -2 with ERR_LOCK_FAILED
 * when the budget falls below 0; -1 with ERR_BAD_PARAMETERS (null path or
 * budget, negative budget) or ERR_OPEN_FAILED (cannot be opened or created,
 * or refused as above).
 */
VLIBC_API int VLIBCGetExclusiveFileLock(const char *szPath, int *piBudgetMs);

/* Closes fd, which releases its lock; returns close()'s result. */
VLIBC_API int VLIBCReleaseExclusiveFileLock(int fd);

/* ---- Operation registry ------------------------------------------------ */

/*
 * Running operations are listed in the SysV shared-memory segment with the
 * key 888 (132 bytes, mode 0600: the entry count, then 16 pairs of operation
 * id and pid), read and written only under the exclusive lock
 * "/tmp/procreg.lock".  A segment or lock file that another user made (an
 * owner that is neither root nor the caller, or a segment that others may
 * write) is refused.  An operation is admitted when no running one stands
 * in its way; the entry of a process that has died (signal 0 fails) is
 * dropped at the next scan.
 */

/* One row of grgIDMap: an operation's name and group. */
typedef struct OpIDMap {
    const char *pszName;
    int iGroup;
} OpIDMap;

/* One row of grgBOPack, per group 0 to 17. */
typedef struct OpBOPack {
    uint32_t groupBit; /* the group's bit: 1 << group; none for 0, 0x7FFFFFFF for 17 */
    uint32_t hardMask; /* the groups a running operation of this group blocks hard */
    uint32_t softMask; /* ... and soft */
} OpBOPack;

/* Operation ids 0 ("none") to 38 ("iron"), ended by row 39 (null name, group 0). */
VLIBC_API extern const OpIDMap grgIDMap[40];

/*
 * Conflict masks: a running operation of group R stands in the way of a new
 * one of group N hard when hardMask[R] & groupBit[N], else soft when
 * softMask[R] & groupBit[N].
 */
VLIBC_API extern const OpBOPack grgBOPack[18];

/* Options of VLIBCOperationRegister. */
#define OP_REG_CHECK_ONLY 0x1  /* test for conflicts, add no entry */
#define OP_REG_IGNORE_SOFT 0x2 /* soft conflicts do not prevent admission */

/*
 * Admits operation iOpId (0 to 39) for the caller's pid, retrying every
 * 200 ms within iBudgetMs (the wait for the lock uses the same budget).
 * *pnCount is the capacity of pConflicts on entry and the number of
 * conflicts on return (0 unless the result is 1 or 2).  Returns 0 when
 * admitted (and registered unless OP_REG_CHECK_ONLY); 1 when hard conflicts
 * remain, 2 when only soft ones do, with the first *pnCount-on-entry
 * conflicting ids in pConflicts and their full number in *pnCount; -1 with
 * ERR_BAD_PARAMETERS (id above 39, null array or count, negative budget or
 * count), ERR_TIMER_EXPIRED (the lock was not had before any scan),
 * ERR_OPEN_FAILED (the lock file cannot be opened or is refused),
 * ERR_OUT_OF_MEMORY (the segment cannot be got, created or attached, or is
 * refused) or ERR_NOT_ENOUGH_SPACE (16 live entries).
 */
VLIBC_API int VLIBCOperationRegister(int iOpId, int iOptions, int *pConflicts, int *pnCount,
                                     int iBudgetMs);

/*
 * Hands the caller's entry for iOpId over to newPid.  Returns 0; -2 with
 * ERR_OP_UNREGISTERED when the caller holds no entry for the id; -1 with
 * ERR_BAD_PARAMETERS (newPid 0 or -1), the lock's code, or ERR_OUT_OF_MEMORY
 * (no segment).  Failures are logged ("transfer error").
 */
VLIBC_API int VLIBCOperationTransfer(int iOpId, pid_t newPid);

/*
 * Removes the caller's entry for iOpId.  Returns 0; -2 with
 * ERR_OP_UNREGISTERED when the caller holds none; -1 with the lock's code or
 * ERR_OUT_OF_MEMORY (no segment).
 */
VLIBC_API int VLIBCOperationUnregister(int iOpId);

/* Returns the name of operation iOpId (0 to 38), or "" for any other id. */
VLIBC_API const char *VLIBCOperationGetName(int iOpId);

/* One live entry of the registry, as VLIBCOperationList reports it. */
typedef struct OpEntry {
    int32_t opId;
    int32_t pid;
} OpEntry;

/*
 * Beyond the registry's own interface, for tools that show it: drops the
 * entries of dead processes, as a registration scan does, and copies the
 * first nCapacity live entries into pEntries.  Returns the number of live
 * entries (which may exceed nCapacity; 0 when no segment exists yet), or -1
 * with ERR_BAD_PARAMETERS (null pEntries with a capacity above 0, negative
 * capacity), the lock's code or ERR_OUT_OF_MEMORY (the segment cannot be
 * attached or is refused).
 */
VLIBC_API int VLIBCOperationList(OpEntry *pEntries, int nCapacity);

struct SzList;
struct SzHash;

/* ---- Connection counting and file-sharing sessions --------------------- */

/*
 * A connection is a process serving one client: one whose command name (the
 * "Name:" line of "/proc/PID/status") holds "smbd", "afpd" or "ftpd"
 * ("sftpd" too), or holds "sshd" and has an argv[0] holding "internal-sftp".
 * Such a process counts only when root runs it (its real user id is 0) or
 * its parent is a process of the same service ("smbd", "afpd", "ftpd" or
 * "sshd" in its name) that root runs: the services start as root and serve
 * each client in a child running as the client's user, while any local user
 * can start a process of any name, and those never count.  Two Windows
 * file-server processes, one Apple file-server process and one FTP/SFTP
 * process are the servers themselves and do not count.  The count is a
 * snapshot of /proc.
 *
 * Sessions of the Windows file server are read from the output of its status
 * program "/usr/vexo/bin/smbstatus", started without a shell: a user or share
 * name reaches it as exactly one argument, taken literally.  It prints one
 * line per session, fields separated by TABs (field 0 the pid of the serving
 * process, 2 the user, 4 the share), and ends the list with an empty line.
 */

/*
 * Stores the number of connections in *pnCount.  Returns 0, or -1 when /proc
 * cannot be listed (no error code; *pnCount untouched).  A process that ends
 * during the scan is skipped.
 */
VLIBC_API int VLIBCConnectionCountGet(int *pnCount);

/*
 * Decides under the lock "lock_connect" (taken exclusive, retried for up to
 * iLockSeconds seconds) whether the connections fit the limit "maxservices"
 * of "/etc.defaults/vexoinfo.conf" (32 when it is missing or negative; read
 * once per process): with fLogin non-zero whether one more fits (count <
 * limit), with fLogin 0 whether the present ones do (count <= limit).
 * Returns the count when they fit, or -1 with ERR_OP_FAILURE (they do not),
 * ERR_LOCK_FAILED (the lock was not had) or ERR_READ_FAILED (/proc cannot be
 * listed).  ERR_UNLOCK_FAILED is set when the release fails; the result
 * stays.  To make the check and the start of the new connection one step,
 * hold lock_connect around both: the lock is counted within the process.
 */
VLIBC_API int VLIBCConnectionCountLogin(int iLockSeconds, int fLogin);

/*
 * Sends SIGTERM to each pid of szList, decimal numbers separated by ','
 * (fields that are not a number above 0 are skipped).  Returns the number of
 * fields ("" is one field), or -1 for a null list or when it cannot be split
 * (logged to syslog).
 */
VLIBC_API int VLIBCDelConnOfSmb(const char *szList);

/*
 * Fills szBuf (cbBuf bytes, cleared first) with the pids of the processes
 * serving the user szName (fByShare 0) or the share szName (fByShare 1),
 * separated by ','; a list that does not fit is cut.  Returns 0 (also when
 * the status program cannot be started: the buffer is then empty), or -1 for
 * a null name or buffer or a flag other than 0 and 1, or when a line cannot
 * be split (logged to syslog).
 */
VLIBC_API int VLIBCGetConnPidOfSmb(const char *szName, int fByShare, char *szBuf, size_t cbBuf);

/*
 * Appends to *ppList, once each, the pids of the processes serving any of
 * the users (fByShare 0) or shares (fByShare 1) that are the keys of
 * pNames.  Returns 0, or -1: ERR_BAD_PARAMETERS (a null hash or list handle,
 * or a flag other than 0 and 1), ERR_OUT_OF_MEMORY, no code when the status
 * program cannot be started, or a session line without exactly 5 fields
 * (logged; pids of earlier lines are not appended).
 */
VLIBC_API int VLIBCGetAllConnPidOfSmb(const struct SzHash *pNames, int fByShare,
                                      struct SzList **ppList);

VLIBC_END_DECLS

#endif
