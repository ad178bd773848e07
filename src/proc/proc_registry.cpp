/*
 * Guards the shared registry for the life of a session object: the constructor takes the file lock
 * and then attaches the segment, and the destructor undoes both in reverse. Callers must see kOpen
 * before they use get(), count() or remove(), as these work on the attached segment.
 */
#include "proc/proc_registry_impl.hpp"

#include <vexocore/proc.h>

#include "platform/platform_shm.hpp"

#include <algorithm>
#include <signal.h>

namespace vlibc::proc {

RegistrySession::RegistrySession(int *budget_ms, bool create) {
    lock_fd_ = VLIBCGetExclusiveFileLock(kRegistryLock, budget_ms);
    if (lock_fd_ < 0) {
        status_ = lock_fd_ == -2 ? kLockTimedOut : kLockFailed;
        return;
    }
    void *addr = nullptr;
    switch (platform::shm_attach(kRegistryKey, sizeof(Registry), 0600, create, &addr)) {
    case platform::ShmResult::kAttached:
        reg_ = static_cast<Registry *>(addr);
        status_ = kOpen;
        return;
    case platform::ShmResult::kMissing:
        status_ = kNoSegment;
        break;
    case platform::ShmResult::kRefused:
    case platform::ShmResult::kFailed:
        status_ = kSegmentFailed;
        break;
    }
    // Without a segment the lock is of no use, so it goes back at once; -1 keeps the destructor
    // from closing the descriptor again.
    VLIBCReleaseExclusiveFileLock(lock_fd_);
    lock_fd_ = -1;
}

// Detaches first, so the lock still covers the segment until this process has let go of it.
RegistrySession::~RegistrySession() {
    if (reg_)
        platform::shm_detach(reg_);
    if (lock_fd_ >= 0)
        VLIBCReleaseExclusiveFileLock(lock_fd_);
}

int RegistrySession::count() const {
    // Keeps indexes inside the array even when the stored count is damaged: 20 reads as 16, -3 as
    // 0.
    return std::clamp(reg_->nEntries, 0, kRegistrySlots);
}

// i must be below count(). With 5 entries, remove(1) copies entry 4 into slot 1 and leaves 4, so
// the order is not kept.
void RegistrySession::remove(int i) {
    int last = count() - 1;
    if (i != last)
        reg_->entries[i] = reg_->entries[last];
    reg_->nEntries = last;
}

bool registry_pid_alive(pid_t pid) {
    // 0 and -1 would name a whole group of processes, never a dead one.
    return pid > 0 && ::kill(pid, 0) == 0;
}

} // namespace vlibc::proc
