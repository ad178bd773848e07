#include "file/file_lock_impl.hpp"

namespace vlibc::lock {

// Closing without LOCK_UN matters here: after fork the descriptions are
// shared with the parent, and an unlock would release the parent's locks.
int reset_rows(uint32_t word) {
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

} // namespace vlibc::lock

int VLIBCFileResetLock(int iLockWord) {
    vlibc::ForkSafeLock hold(vlibc::lock::g_table_mutex);
    return vlibc::lock::reset_rows(static_cast<uint32_t>(iLockWord) & ~vlibc::lock::kOpMask);
}
