/*
 * Processes: counting the file services' client connections and finding the
 * Windows file-server processes that serve a user or a share.
 */
#ifndef VEXOCORE_PROC_H
#define VEXOCORE_PROC_H

#include <vexocore/defs.h>

#include <stddef.h>

VLIBC_BEGIN_DECLS

struct SzList;
struct SzHash;

/* ---- Connection counting and file-sharing sessions --------------------- */

/*
 * A connection is a process serving one client: one whose command name (the
 * "Name:" line of "/proc/PID/status") holds "smbd", "afpd" or "ftpd"
 * ("sftpd" too), or holds "sshd" and has an argv[0] holding "internal-sftp".
 * Two Windows file-server processes, one Apple file-server process and one
 * FTP/SFTP process are the servers themselves and do not count.  The count
 * is a snapshot of /proc.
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
