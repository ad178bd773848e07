// The library's process-wide mutable state, each item with its one home.
// Nothing here is guarded: a program that calls the library from several
// threads serialises the calls of each family itself.  After fork the child
// has a copy of each item as the parent left it, with the consequences below.
//
// file/file_lock.cpp: rgslckList, the lock table (each row's stream, count
//   and flock operation).
//   Child: the streams are copies whose descriptors share the parent's open
//   file descriptions, so the child seems to hold the parent's locks, and a
//   VLIBCFileUnlock in the child (LOCK_UN) gives them up for the parent too.
//   A child calls VLIBCFileCloseLock first (or VLIBCFileResetLock for the
//   rows it keeps): they close without unlocking, leaving the parent's locks.
//   Threads: no.
// file/file_lock_check_dir.cpp: g_checked, what the last complete check of
//   the lock directory found (identity and times).
//   Child: still right, since it describes the directory, not the process.
//   Threads: no.
// file/file_tmp_name.cpp: g_counter, the temporary-name counter.
//   Child: the same counter, but names carry the pid, so they stay unique.
//   Threads: no (two threads may be given the same name).
// unicode/unicode_utf8str_upper.cpp: g_upper_cache, upper-case mappings
//   below U+0800 for one locale.
//   Child: still right.  Threads: no.
// unicode/unicode_get_locale.cpp: iGotSysLocale and g_szSysLocale, the
//   system locale name.  unicode/unicode_open_collator.cpp:
//   pucollSysCollator, the collator opened for it.
//   Child: a usable copy of the collator (the parent's is not shared).
//   Threads: no.
// conf/conf_support_raid.cpp, conf/conf_support_raid_group.cpp,
//   conf/conf_is_duoport.cpp, conf/conf_support_uart2.cpp: one cache each
//   of the model's capability answer (a CachedAnswer).
//   Child: still right, the defaults file does not change while the system
//   runs.  Threads: no.
// bdb/bdb_scrambler.cpp: machine(), the scrambler's tables (about 65 KiB on
//   the heap, never freed), built once from
//   the key (bdb/bdb_scrambler_key.cpp: the built-in key, or the override
//   file read on the first scramble or unscramble).  The database engine
//   (bdb/bdb_engine*) keeps all its state in each handle.
//   Child: keeps the parent's key; a key file changed since is not read
//   again.  Threads: yes, built under the compiler's one-time
//   initialisation and read-only afterwards.
// error/error_log_set.cpp: the error state (vexoerrno, the file and line of
//   the last error, volerr, gDiskErr, gRaidErr; errNum is fixed).
//   Child: starts with the parent's last error.  Threads: the state is one
//   for the process, not one per thread: a thread may see another's error.
// unicode/unicode_open_convertor.cpp: the converter cache, 36 slots of
//   open ICU converters, one per code page.
//   Child: its own copy of the slots and converter states, usable; opening a
//   new converter takes an ICU lock that a child of a threaded parent may
//   find held.  Threads: no.
// unicode/unicode_byte_table.cpp: g_tables, the tables of each single-byte
//   code page (the UTF-8 of its bytes, the plane back to bytes), built on
//   first use from a converter of the page opened for the purpose.
//   Child: still right.  Threads: yes: the thread that needs a page's tables
//   first builds them and publishes them with one atomic compare-and-swap
//   (a thread that loses the race frees its copy); read-only afterwards.
// proc/proc_timed_exec.cpp, proc/proc_timed_exec_with_env.cpp: g_pipe, each
//   function's self-pipe for its SIGCHLD handler; open only during a call,
//   -1 between calls.  During a call the process's SIGCHLD action is the
//   function's handler (restored as it was found afterwards); VLIBCExec,
//   VLIBCExecv and VLIBCProcFork likewise clear SA_NOCLDWAIT for the
//   duration of their wait (proc/proc_child.cpp, SigchldGuard).
//   Child: the pipe is close-on-exec and the spawned program starts with
//   the handler reset to the default by exec; a child forked by the caller
//   during a call would inherit the handler and the pipe's descriptors.
//   Threads: no: the SIGCHLD action is one for the process, so each timed
//   function must be called by one thread at a time, and no other thread
//   may change SIGCHLD's action while one runs.
// proc/proc_connection_count_login.cpp: g_limit, the connection limit read
//   once from the settings.
//   Child: still right.  Threads: yes (atomic).
#pragma once
