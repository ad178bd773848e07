// An exclusive flock waited for with a bound: for the locks on files that
// every local user can open (the semaphore's control file, the comment
// copy's directory), where a holder that never lets go must not make a
// root caller wait for ever.
#pragma once

namespace vlibc {

// Takes an exclusive flock on fd, trying every 10 ms for up to seconds.
// Returns true, or false with errno set: ETIMEDOUT when the lock stayed
// held elsewhere, or flock's own error.
bool flock_within(int fd, int seconds) noexcept;

} // namespace vlibc
