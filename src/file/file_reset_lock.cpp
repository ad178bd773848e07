#include "file/file_lock_impl.hpp"

// Closing without LOCK_UN matters here: after fork the descriptions are
// shared with the parent, and an unlock would release the parent's locks.
int VLIBCFileResetLock(int iLockWord) {
    const auto word = static_cast<uint32_t>(iLockWord) & ~vlibc::lock::kOpMask;
    int result = 0;
    for (LockEntry *row = rgslckList; row->iLockBit; ++row) {
        if (row->fp && (row->iLockBit & word)) {
            row->cRef = 1;
            continue;
        }
        row->cRef = 0;
        if (row->fp) {
            if (std::fclose(row->fp) != 0)
                result = -1;
            row->fp = nullptr;
        }
    }
    return result;
}
