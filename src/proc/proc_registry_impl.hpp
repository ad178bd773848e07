// The operation registry's segment and the session that holds it: the
// registry lock taken, the segment attached, both let go at the end.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace vlibc::proc {

inline constexpr const char kRegistryLock[] = "/tmp/procreg.lock";
inline constexpr int kRegistryKey = 888;
inline constexpr int kRegistrySlots = 16;

// The segment's layout, in native byte order.
struct Registry {
    int32_t nEntries;
    struct {
        int32_t opId;
        int32_t pid;
    } entries[kRegistrySlots];
};
static_assert(sizeof(Registry) == 132);

class RegistrySession {
  public:
    enum Status { kOpen, kLockTimedOut, kLockFailed, kNoSegment, kSegmentFailed };

    // Takes the lock with *budget_ms and attaches the segment (created when
    // missing with create).  On kLockFailed the lock's code stands; on the
    // other failures nothing is held and no code is set.
    RegistrySession(int *budget_ms, bool create);
    ~RegistrySession();
    RegistrySession(const RegistrySession &) = delete;
    RegistrySession &operator=(const RegistrySession &) = delete;

    Status status() const { return status_; }
    Registry *get() const { return reg_; }

    // The entry count as slots in use, whatever the segment holds.
    int count() const;
    // Removes entry i, moving the last one into its place.
    void remove(int i);

  private:
    Status status_;
    int lock_fd_ = -1;
    Registry *reg_ = nullptr;
};

// Liveness as the registry sees it: signal 0 succeeds.
bool registry_pid_alive(pid_t pid);

} // namespace vlibc::proc
