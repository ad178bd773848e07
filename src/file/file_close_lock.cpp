#include "file/file_lock_impl.hpp"

// Called in every child the library starts: closing without LOCK_UN drops the
// child's share of the lock descriptions and leaves the parent's locks held.
// That is a reset that keeps no lock.
int VLIBCFileCloseLock(void) {
    return VLIBCFileResetLock(0);
}
