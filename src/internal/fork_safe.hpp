// Mutexes around the library's process-wide memory that a fork never
// leaves locked in the child.  A thread that forks while another holds one
// would otherwise give the child a lock that nobody will release, and the
// child's first call of that family would hang.  The forking thread takes
// every such mutex just before fork (pthread_atfork), in rank order, and
// releases them in parent and child afterwards; the memory the child gets
// is therefore never half-changed.
//
// Rules that keep this free of deadlocks: a mutex is held only around
// memory and system calls that do not wait (never across a sleep, a
// blocking flock or a child's run), and a thread that holds one takes only
// mutexes of a later rank.  The error state is set under almost every other
// one, so it ranks last.
#pragma once

#include <mutex>

namespace vlibc {

enum class ForkRank : int {
    kLockTable,  // file/file_lock.cpp: the named-lock table
    kLockDir,    // file/file_lock_check_dir.cpp: the lock directory check
    kCollator,   // unicode/unicode_open_collator.cpp: the collators
    kUpperCache, // unicode/unicode_utf8str_upper.cpp: the upper-case caches
    kConverters, // unicode/unicode_open_convertor.cpp: the converter cache
    kError,      // error/error_log_set.cpp: the error record
    kCount
};

class ForkSafeMutex {
  public:
    // One mutex per rank.  in_child, when given, runs in the child of a
    // fork with the mutex still held, to settle what the threads that did
    // not survive the fork left behind.
    explicit ForkSafeMutex(ForkRank rank, void (*in_child)() = nullptr) noexcept;
    ForkSafeMutex(const ForkSafeMutex &) = delete;
    ForkSafeMutex &operator=(const ForkSafeMutex &) = delete;

    void lock() noexcept { m_.lock(); }
    void unlock() noexcept { m_.unlock(); }

  private:
    friend struct ForkHooks;
    std::mutex m_;
    void (*in_child_)();
};

using ForkSafeLock = std::lock_guard<ForkSafeMutex>;

} // namespace vlibc
