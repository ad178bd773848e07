/*
 * Looks up and removes entries in a shared-memory table of operation ids and pids, under a file
 * lock. A session takes the lock before attaching the segment, and its pointer is set only when
 * the status is kOpen. count() and remove() use that pointer unchecked, so callers test the status
 * first, as own_entry() does.
 */
#include "proc/proc_registry_impl.hpp"

#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "platform/platform_shm.hpp"

#include <algorithm>
#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace vlibc::proc {

RegistrySession::RegistrySession(int *budget_ms, bool create) {
    lock_fd_ = VLIBCGetExclusiveFileLock(kRegistryLock, budget_ms);
    if (lock_fd_ < 0) {
        status_ = lock_fd_ == -2 ? kLockTimedOut : kLockFailed;
        struct stat st {};
        if (status_ == kLockFailed && ::lstat(kRegistryLock, &st) == 0 && st.st_uid != 0 &&
            st.st_uid != ::geteuid())
            VLIBC_LOG(LOG_ERR, "refusing the registry lock %s of uid %u", kRegistryLock,
                      static_cast<unsigned>(st.st_uid));
        return;
    }
    void *addr = nullptr;
    platform::ShmRefusal why;
    switch (platform::shm_attach(kRegistryKey, sizeof(Registry), 0600, create, &addr, &why)) {
    case platform::ShmResult::kAttached:
        reg_ = static_cast<Registry *>(addr);
        status_ = kOpen;
        return;
    case platform::ShmResult::kMissing:
        status_ = kNoSegment;
        break;
    case platform::ShmResult::kRefused:
        // Made or held by someone else, or open to them: not the registry.
        VLIBC_LOG(LOG_ERR, "refusing the registry segment (key %d) of uid %u:%s%s%s", kRegistryKey,
                  static_cast<unsigned>(why.owner), why.foreign ? " not root's or ours" : "",
                  why.writable ? " writable by others" : "", why.too_small ? " too small" : "");
        status_ = kSegmentFailed;
        break;
    case platform::ShmResult::kFailed:
        status_ = kSegmentFailed;
        break;
    }
    // Every outcome but kAttached gets here: a failed session must not keep the lock, and -1 stops
    // the destructor releasing it twice.
    VLIBCReleaseExclusiveFileLock(lock_fd_);
    lock_fd_ = -1;
}

RegistrySession::~RegistrySession() {
    if (reg_)
        platform::shm_detach(reg_);
    if (lock_fd_ >= 0)
        VLIBCReleaseExclusiveFileLock(lock_fd_);
}

int RegistrySession::count() const {
    // A stored count of 20 reads as 16 and -3 as 0, so loops stay inside the array.
    return std::clamp(reg_->nEntries, 0, kRegistrySlots);
}

// With 5 entries, remove(1) copies entry 4 into slot 1 and stores 4. Order is lost, and a loop
// that removes must check slot i again.
void RegistrySession::remove(int i) {
    int last = count() - 1;
    if (i != last)
        reg_->entries[i] = reg_->entries[last];
    reg_->nEntries = last;
}

// Returns the slot, -1 when the session is not open, or -2 when no entry has both this id and the
// caller's pid.
int own_entry(const RegistrySession &s, int opId, const char *source) {
    switch (s.status()) {
    case RegistrySession::kOpen:
        break;
    case RegistrySession::kLockTimedOut:
    case RegistrySession::kLockFailed:
        return -1;
    case RegistrySession::kNoSegment:
    case RegistrySession::kSegmentFailed:
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, source);
        return -1;
    }
    const pid_t me = ::getpid();
    for (int i = 0; i < s.count(); ++i)
        if (s.get()->entries[i].opId == opId && s.get()->entries[i].pid == me)
            return i;
    VLIBC_ERR_AS(ERR_OP_UNREGISTERED, source);
    return -2;
}

bool registry_pid_alive(pid_t pid) {
    // 0 and -1 would name a whole group of processes, never a dead one.
    return pid > 0 && ::kill(pid, 0) == 0;
}

} // namespace vlibc::proc
