/*
 * System settings: typed accessors of the settings file "/etc/vexoinfo.conf"
 * and of the model's defaults file "/etc.defaults/vexoinfo.conf".
 *
 * Both are key-value files (see file.h); values are read with the first key
 * line winning, so enclosing double quotes are dropped.  The library only
 * reads the defaults file.  Every change that these functions make to the
 * settings file is made under the named lock lock_vexoinfo (lock word 0x806,
 * 5 seconds of retries) and is written with the line format "%s=\"%s\"\n", so
 * every value in the settings file stands in double quotes.
 *
 * Capability caches: VLIBCSupportRAID (shared with VLIBCSupportPool),
 * VLIBCSupportRAIDGroup, VLIBCSupportUart2, VLIBCSupportSAS and
 * VLIBCIsDuoport remember their first answer for the life of the process; a
 * first look-up that fails is remembered as "no".  The caches are atomic:
 * threads that ask at once may each look the answer up, and all of them
 * return the first answer stored.
 *
 * Threads: every function here may be called from several threads at once;
 * the setters of the settings file serialise on lock_vexoinfo, which the
 * threads of one process share (a second thread is counted in, see file.h):
 * two threads of one process that change the settings file at once may lose
 * one of the changes (the later rename wins), so such callers serialise
 * their setters themselves.
 *
 * Temporary value files: "/tmp/KEY" holds one key's value without a newline.
 * Both the value file's path and that of its temporary "/tmp/KEY.tmp" are
 * cut to 63 bytes, so a long key names a file after its first bytes.
 *
 * Diagnostics go to syslog at LOG_ERR.
 */
#ifndef VEXOCORE_CONF_H
#define VEXOCORE_CONF_H

#include <vexocore/defs.h>

VLIBC_BEGIN_DECLS

/* ---- Capabilities and limits of the model (defaults file) --------------- */

/*
 * Returns 1 when key's value in the defaults file is "yes" in any case, else
 * 0: also for a missing key or file, a value of 5 bytes or more and a null
 * key.  Not cached.
 */
VLIBC_API int VLIBCSupportGet(const char *key);
/*
 * Returns 1 when the value of "supportraid" in the defaults file begins with
 * "yes" in any case, else 0 (missing key or file).  Cached.
 */
VLIBC_API int VLIBCSupportRAID(void);
/* The same answer as VLIBCSupportRAID, from the same cache. */
VLIBC_API int VLIBCSupportPool(void);
/* As VLIBCSupportRAID for the key "supportraidgroup", with a cache of its own. */
VLIBC_API int VLIBCSupportRAIDGroup(void);
/*
 * Returns 1 when "supportuart2" in the defaults file is exactly "yes" (case
 * matters), else 0.  Cached.
 */
VLIBC_API int VLIBCSupportUart2(void);
/* VLIBCSupportGet("supportsas"), cached. */
VLIBC_API int VLIBCSupportSAS(void);
/* VLIBCSupportGet("duoport"), cached. */
VLIBC_API int VLIBCIsDuoport(void);
/*
 * Return atoi of "maxdisks" and "maxlanport" in the defaults file; 0 when the
 * key is missing or the read fails (value of 64 bytes or more, missing
 * file), after logging the failed read.
 */
VLIBC_API int VLIBCMaxDiskGet(void);
VLIBC_API int VLIBCMaxLanPortGet(void);
/*
 * Stores atoi of "surveillance_camera_max" from the defaults file in *count
 * (0 when the key is missing) and returns 0.  Returns -1, logged, for a null
 * pointer or a failed read (the reader's error code stays).
 */
VLIBC_API int VLIBCConfSurvMaxCamGet(int *count);

/* ---- Settings ----------------------------------------------------------- */

/*
 * Returns the management interface's timeout: atoi of "kvxtimeout" in the
 * settings file when that is positive, else 15 (also for a missing key);
 * -1 when the read fails (missing file: ERR_OPEN_FAILED; value of 1024 bytes
 * or more: ERR_NOT_ENOUGH_MEMORY).
 */
VLIBC_API int VLIBCConfGetKVXTimeout(void);
/*
 * Stores timeout ("%d") as "kvxtimeout" with VLIBCINFOSetKeyValue.  Returns
 * 0, or -1: ERR_BAD_PARAMETERS for a timeout of 0 or less, else the setter's
 * code (logged).
 */
VLIBC_API int VLIBCConfSetKVXTimeout(int timeout);
/*
 * Store atoi of "surveillance_low_port" / "surveillance_high_port" from the
 * settings file in *port (0 when the key is missing) and return 0.  Return
 * -1, logged, for a null pointer or a failed read.
 */
VLIBC_API int VLIBCConfSurvLowPortGet(int *port);
VLIBC_API int VLIBCConfSurvHighPortGet(int *port);
/*
 * Stores the surveillance port range in *low and *high and returns 0: the
 * two settings when the low port is positive and the high port not 0, else
 * the defaults 55736 and 55863.  Returns -1, logged, for a null pointer, a
 * defaults file whose camera count cannot be read, or a failed read of
 * either port.
 */
VLIBC_API int VLIBCConfSurvPortGet(int *low, int *high);
/*
 * Writes "surveillance_low_port" and then "surveillance_high_port" under the
 * settings-file lock.  Returns 0, or -1, logged: a negative port (nothing
 * done), the lock not taken within 5 seconds (ERR_LOCK_FAILED, file
 * unchanged), or a failed write (its code; a low port written before the
 * high port failed stays written).
 */
VLIBC_API int VLIBCConfSurvPortSet(int low, int high);

/* ---- Any key of the settings file --------------------------------------- */

/*
 * Sets key to value in the settings file under the settings-file lock.  The
 * system's scripts source that file with the shell, so only a line that the
 * shell reads as one plain assignment is written: key must be a shell
 * variable name ([A-Za-z_][A-Za-z0-9_]*) and value must not hold '"', '\',
 * '$', '`' or a newline.  Returns 0, or -1: ERR_BAD_PARAMETERS for a null,
 * or such a refused, key or value (file unchanged); ERR_LOCK_FAILED when the
 * lock was not taken within 5 seconds (file unchanged); the writer's code
 * when the write failed (file unchanged); or the code of a failed release.
 */
VLIBC_API int VLIBCINFOSetKeyValue(const char *key, const char *value);
/*
 * Removes every line of key from the settings file under the settings-file
 * lock.  Returns 0 when the key was removed or was not there (then
 * ERR_KEY_NOT_FOUND is left in the error state), -1 on failure:
 * ERR_BAD_PARAMETERS for a null key, ERR_LOCK_FAILED, or the writer's code
 * (ERR_OPEN_FAILED when the settings file cannot be opened).
 */
VLIBC_API int VLIBCINFORemoveKey(const char *key);

/* ---- Temporary value files ---------------------------------------------- */

/*
 * Publishes key's value from the settings file as the file "/tmp/KEY" (no
 * newline), written through "/tmp/KEY.tmp", which is removed and then created
 * exclusively, so that no link planted there is followed; the file is made
 * mode 0644 whatever the umask, as the reader requires.  Returns 0, or -1:
 * ERR_BAD_PARAMETERS for a null key, a key holding '/', "." or ".."; the
 * reader's code when the key has no value or its value is 64 bytes or more;
 * logged failures to create, write or rename the file (no code of its own).
 */
VLIBC_API int VLIBCInfoCopyKeyValToTmp(const char *key);
/*
 * Reads the value file "/tmp/KEY" with fgets into buffer (at most size - 1
 * bytes, up to and including a newline); an empty file leaves the buffer as
 * it was.  Returns 0, or -1: ERR_BAD_PARAMETERS for a null key or buffer, a
 * size below 1, a key holding '/', "." or ".."; no code when the file cannot
 * be opened or cannot be trusted: anybody may plant a file in /tmp, so only a
 * regular file owned by root or the caller, not writable by group or others
 * and with one link is read (a link, a FIFO, another user's file read as a
 * missing file, and a FIFO never blocks).
 */
VLIBC_API int VLIBCInfoGetKeyValFromTmp(const char *key, char *buffer, int size);

/* ---- Second serial port ------------------------------------------------- */

/*
 * Sets up the open serial device fd for 9600 baud, 8 data bits, no parity,
 * one stop bit, no hardware flow control, receiver on, modem lines ignored,
 * raw local modes (no echo, no canonical input, no signals); its input and
 * output modes are kept.  Starts from all-zero settings when the current ones
 * cannot be read; applies them at once without checking the result.  Returns
 * 0, or -1 for a negative fd (nothing done).
 */
VLIBC_API int VLIBCConfigUart2(int fd);

/* ---- Code-page and scripting settings ---------------------------------- */

/*
 * Code-page settings: "codepage" (the system code page) and
 * "codepage_mediaservice" (the media service's) in the settings file hold a
 * language name of VLIBCCodepageValueParse (unicode.h), such as "enu".
 */

/*
 * Stores in *out the code page of the language named by "codepage_mediaservice"
 * (kind 4) or "codepage" (any other kind), as VLIBCCodepageValueParse(kind,
 * name) gives it, and returns 0.  Returns -1: ERR_BAD_PARAMETERS for a null
 * out; the reader's code for a missing file (ERR_OPEN_FAILED), a missing key
 * (ERR_KEY_NOT_FOUND) or a value of 8 bytes or more (ERR_NOT_ENOUGH_MEMORY);
 * no code of its own for an unknown language; ERR_BAD_PARAMETERS (logged) for
 * a known language with a kind outside 1 to 4.
 */
VLIBC_API int VLIBCCodePageGet(int kind, int *out);
/*
 * Writes name, as given, as "codepage" (kind 1) or "codepage_mediaservice"
 * (kind 4) into the settings file.  Takes no lock: a caller that may race
 * with other writers of the settings file holds lock_vexoinfo itself.
 * Returns 0, or -1, logged: ERR_BAD_PARAMETERS for a null name, a name that
 * VLIBCCodepageValueParse(kind, name) refuses, or another kind (nothing
 * written); the writer's code when the write failed (file unchanged).
 */
VLIBC_API int VLIBCCodePageSet(int kind, const char *name);
/*
 * Returns 1 when "client code page" of the file-sharing configuration
 * "/usr/vexo/etc/smb.conf" (its first key line) is exactly "932", "936",
 * "949" or "950", else 0 (also for a missing key or file).  Sets no code of
 * its own; the reader's may be left.
 */
VLIBC_API int VLIBCBlVLIBIsDByte(void);
/*
 * Switches the web scripting engine's register_globals, under lock_vexoinfo
 * (5 seconds of retries) for the whole of both rewrites: first
 * phpregisterglobal="yes" (enable non-zero) or "no" in the settings file,
 * then the scripting configuration "/usr/vexo/etc/php.ini", which is
 * rewritten by safe replacement (owner, group and mode kept, synced before
 * the rename): its comment lines ('#' or ';' first) and blank lines are
 * dropped, every line beginning with "register_globals" becomes
 * "register_globals = On" or "register_globals = Off", and every other line
 * is copied as it is.  A line is judged by its first bytes as a whole, however
 * long it is.  A configuration without a register_globals line gets none.
 *
 * Returns 0, or -1, logged: the lock not taken (ERR_LOCK_FAILED, nothing
 * changed); the settings file not written (its writer's code, nothing
 * changed); the configuration missing (no code) or not rewritten (the code of
 * the failed step: ERR_OPEN_FAILED, ERR_READ_FAILED, ERR_WRITE_FAILED,
 * ERR_RENAME_FAILED, ERR_OUT_OF_MEMORY).  After a failure in the
 * configuration the settings file already holds the new value while the
 * configuration is unchanged; only a failed sync of its directory after the
 * rename (ERR_WRITE_FAILED) leaves the new configuration in place.
 */
VLIBC_API int VLIBCSetPHPConf(int enable);

VLIBC_END_DECLS

#endif
