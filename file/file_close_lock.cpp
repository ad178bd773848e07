#include "file/file_lock_impl.hpp"

// Called in every child the library starts: closing without LOCK_UN drops the
// child's share of the lock descriptions and leaves the parent's locks held.
int VLIBCFileCloseLock(void) {
    int result = 0;
    for (LockEntry *row = rgslckList; row->iLockBit; ++row) {
        row->cRef = 0;
        if (row->fp) {
            if (std::fclose(row->fp) != 0)
                result = -1;
            row->fp = nullptr;
        }
    }
    return result;
}
