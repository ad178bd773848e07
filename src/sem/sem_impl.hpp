// Private helpers of the control semaphore: the critical section on the
// control file, and the one semop call that every operation makes.
#pragma once

#include <sys/sem.h>

namespace vlibc::sem {

inline constexpr char kControlFile[] = "/tmp/sem_control";
inline constexpr unsigned short kLock = 0;  // 1 free, 0 held
inline constexpr unsigned short kCount = 1; // open handles over all processes

// Holds an exclusive flock on the control file while it lives.  When the
// file cannot be opened or locked it writes the LOG_ERR line "enter
// critical section fail: %m" and entered() is false (errno kept).
class CriticalSection {
  public:
    CriticalSection() noexcept;
    ~CriticalSection();
    CriticalSection(const CriticalSection &) = delete;
    CriticalSection &operator=(const CriticalSection &) = delete;
    bool entered() const noexcept { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// One operation on one semaphore of the set.  Returns semop's result.
inline int op(int handle, unsigned short num, short delta, short flags) noexcept {
    struct sembuf b = {num, delta, flags};
    return ::semop(handle, &b, 1);
}

// A handle the lock operations refuse: -1 with EINVAL, no system call.
bool refused(int handle) noexcept;

} // namespace vlibc::sem
