/*
 * Under the table mutex, drops one reference from each open row whose bit is in the word,
 * unlocking and closing at the last one.
 */
#include "file/file_lock_impl.hpp"
#include "internal/vlibc.hpp"

#include <sys/file.h>

namespace vlibc::lock {

int unlock_rows(uint32_t word) {
    int result = 0;
    for (LockEntry *row = rgslckList; row->iLockBit; ++row) {
        if (!row->fp || !(row->iLockBit & word))
            continue;
        if (row->cRef >= 2) {
            --row->cRef;
            continue;
        }
        // A failed unlock only sets the result: the row is still closed and cleared, and later
        // rows are handled.
        if (::flock(::fileno(row->fp), LOCK_UN) != 0) {
            VLIBC_ERR(ERR_UNLOCK_FAILED);
            result = -1;
        }
        if (std::fclose(row->fp) != 0)
            result = -1;
        row->fp = nullptr;
        row->cRef = 0;
    }
    return result;
}

} // namespace vlibc::lock

int VLIBCFileUnlock(int iLockWord) {
    vlibc::ForkSafeLock hold(vlibc::lock::g_table_mutex);
    return vlibc::lock::unlock_rows(static_cast<uint32_t>(iLockWord) & ~vlibc::lock::kOpMask);
}
