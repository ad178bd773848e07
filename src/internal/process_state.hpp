// The library's process-wide mutable state, each item with its one home.
// Every item may be used from several threads at once; each says how.  The
// mutexes among them are ForkSafeMutex (internal/fork_safe.hpp): held only
// around memory and calls that do not wait, and never left locked in the
// child of a fork by a thread that the fork left behind.  After fork the
// child has a copy of each item as the parent left it, with the
// consequences below.
//
// file/file_lock.cpp: rgslckList, the lock table (each row's stream, count
//   and flock operation), and g_waiting, the streams that threads wait on
//   in a blocking flock.
//   Child: the streams are copies whose descriptors share the parent's open
//   file descriptions, so the child seems to hold the parent's locks, and a
//   VLIBCFileUnlock in the child (LOCK_UN) gives them up for the parent too.
//   A child calls VLIBCFileCloseLock first (or VLIBCFileResetLock for the
//   rows it keeps): they close without unlocking, leaving the parent's locks.
//   The rows that other threads were waiting for are closed in the child.
//   Threads: yes, under the table's mutex (g_table_mutex), never held across
//   a retry's sleep or a blocking flock: a thread asking for a lock that its
//   process holds is counted in and does not wait, the counts stay exact,
//   and a lock another thread still waits for counts as not held.  Callers
//   that read rgslckList directly race with the other threads' calls.
// file/file_lock_check_dir.cpp: g_checked, what the last complete check of
//   the lock directory found (identity and times), and the counter of the
//   names an untrusted directory is moved aside to.
//   Child: still right, since it describes the directory, not the process.
//   Threads: yes, one check at a time under its mutex (two at once could
//   each move aside the directory the other just made).
// file/file_tmp_name.cpp: g_counter, the temporary-name counter.
//   Child: the same counter, but names carry the pid, so they stay unique.
//   Threads: yes, atomic: every call takes a number of its own.
// unicode/unicode_utf8str_upper.cpp: g_upper_cache, the upper-case mappings
//   below U+0800 of the locale last asked for, and g_built, every such cache
//   built (one per locale name).
//   Child: still right.  Threads: yes: a cache is built whole under its
//   mutex the first time its locale is used, published with an atomic
//   store, and only read afterwards; caches are never freed, since a thread
//   may still read one that another locale's replaced.
// unicode/unicode_get_locale.cpp: iGotSysLocale and g_szSysLocale, the
//   system locale name.  unicode/unicode_open_collator.cpp:
//   pucollSysCollator, the collator opened for it, and g_retired, the
//   collators that VLIBCUnicodeReInitLocale took out of use.
//   Child: a usable copy of the collator (the parent's is not shared).
//   Threads: yes.  The name is only read.  iGotSysLocale is written with
//   atomic stores (a forced VLIBCUnicodeIGetLocale and the re-initialisation
//   redo it); the collator is opened under its mutex and published with an
//   atomic store, which the re-initialisation undoes, keeping the collator
//   open (g_retired) because another thread may still compare with it.  ICU
//   only reads a collator to compare.  Callers that read the two exported
//   variables directly race with those stores.
// conf/conf_support_raid.cpp, conf/conf_support_raid_group.cpp,
//   conf/conf_is_duoport.cpp, conf/conf_support_uart2.cpp,
//   conf/conf_support_sas.cpp: one cache each of the model's capability
//   answer (a CachedAnswer).
//   Child: still right, the defaults file does not change while the system
//   runs.  Threads: yes, atomic: threads that ask at once may each look it
//   up, and all return the answer stored first.
// bdb/bdb_scrambler.cpp: machine(), the scrambler's tables (about 65 KiB on
//   the heap, never freed), built once from
//   the key (bdb/bdb_scrambler_key.cpp: the built-in key, or the override
//   file read on the first scramble or unscramble).  The database engine
//   (bdb/bdb_engine*) keeps all its state in each handle.
//   Child: keeps the parent's key; a key file changed since is not read
//   again.  Threads: yes, built under the compiler's one-time
//   initialisation and read-only afterwards.
// error/error_log_set.cpp: the error state (vexoerrno, the file and line of
//   the last error and its errno, volerr, gDiskErr, gRaidErr; errNum is
//   fixed).
//   Child: starts with the parent's last error.  Threads: the state is one
//   for the process, not one per thread: a thread may see another's error.
//   The library stores it without a data race: every field with atomic
//   stores and loads, the fields of one failure together under its mutex,
//   so that VLIBCErrGetRecord reads one failure whole.  vexoerrno and
//   volerr stay plain exported variables: a caller that reads them directly
//   races with another thread's failure.  gDiskErr and gRaidErr are the
//   callers' own; the library never touches them.
// unicode/unicode_open_convertor.cpp: the converter cache, 36 slots of
//   open ICU converters, one per code page, never used to convert, and
//   t_converters, each thread's clones of them.
//   Child: its own copy of the slots and of the forking thread's clones,
//   usable; opening a new converter or clone takes an ICU lock that a child
//   of a threaded parent may find held (ICU's own state: the library cannot
//   release it).
//   Threads: yes: a converter keeps the state of its conversion, so each
//   thread converts with clones of its own (cheaper than a lock per slot,
//   and safe for the converters VLIBCUnicodeIOpenConvertor hands out);
//   the slots are filled and cloned under the cache's mutex.
// unicode/unicode_byte_table.cpp: g_tables, the tables of each single-byte
//   code page (the UTF-8 of its bytes, the plane back to bytes), built on
//   first use from a converter of the page opened for the purpose.
//   Child: still right.  Threads: yes: the thread that needs a page's tables
//   first builds them and publishes them with one atomic compare-and-swap
//   (a thread that loses the race frees its copy); read-only afterwards.
// proc/proc_timed_exec.cpp, proc/proc_timed_exec_with_env.cpp: g_pipe, each
//   function's self-pipe for its SIGCHLD handler; open only during a call,
//   -1 between calls.  During a call the process's SIGCHLD action is the
//   function's handler (restored as it was found afterwards); VLIBCExec and
//   VLIBCExecv likewise clear SA_NOCLDWAIT for the duration of their wait
//   (proc/proc_child.cpp, SigchldGuard).  proc/proc_timed_run.cpp:
//   g_wake_fd, the write end of the running call's pipe, which the handler
//   reads (the handler may run in any thread), and g_waking, the handlers
//   about to write to it: a call closes its pipe only once none is.
//   proc/proc_child.cpp: g_sigchld_turn, which makes these functions and
//   VLIBCProcFork take turns.
//   Child: the pipe is close-on-exec and the spawned program starts with
//   the handler reset to the default by exec; a child forked by the caller
//   during a call would inherit the handler and the pipe's descriptors.
//   The turn is free in the child of any fork.
//   Threads: yes, one call at a time inside the library (the turn, held for
//   the whole call, so the fork handlers do not wait for it), so that no
//   call restores another's action and no VLIBCProcFork child inherits a
//   timed call's handler.  A SIGCHLD action that the caller changes itself
//   during such a call still races with it.
// proc/proc_connection_count_login.cpp: g_limit, the connection limit read
//   once from the settings.
//   Child: still right.  Threads: yes (atomic).
// internal/target_open.cpp: the counter of fill_suffix, used only when
//   getrandom fails.
//   Child: the same counter, mixed with the pid.  Threads: yes (atomic).
#pragma once
