#include "file/file_lock_impl.hpp"
#include "internal/vlibc.hpp"

#include <cerrno>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

#define VLIBC_LOCK_ROW(name, bit)                                                                  \
    { nullptr, "/tmp/lock/" name, (bit), 0, 0 }

// Table order is the order in which locks are taken; it is part of the
// protocol between programs, so rows never move.
LockEntry rgslckList[] = {
    VLIBC_LOCK_ROW("lock_vexoinfo", 0x800u),
    VLIBC_LOCK_ROW("lock_pw", 0x10u),
    VLIBC_LOCK_ROW("lock_gr", 0x20u),
    VLIBC_LOCK_ROW("lock_rc", 0x80u),
    VLIBC_LOCK_ROW("lock_host", 0x100u),
    VLIBC_LOCK_ROW("lock_smb", 0x40u),
    VLIBC_LOCK_ROW("lock_exports", 0x200u),
    VLIBC_LOCK_ROW("lock_nw", 0x400u),
    VLIBC_LOCK_ROW("lock_apple", 0x1000u),
    VLIBC_LOCK_ROW("lock_snmp", 0x2000u),
    VLIBC_LOCK_ROW("lock_win", 0x4000u),
    VLIBC_LOCK_ROW("lock_tapebkp", 0x8000u),
    VLIBC_LOCK_ROW("lock_connect", 0x10000u),
    VLIBC_LOCK_ROW("lock_usbidmap", 0x20000u),
    VLIBC_LOCK_ROW("lock_duseruid", 0x40000u),
    VLIBC_LOCK_ROW("lock_dusergid", 0x80000u),
    VLIBC_LOCK_ROW("lock_fstab", 0x100000u),
    VLIBC_LOCK_ROW("lock_hotswap", 0x200000u),
    VLIBC_LOCK_ROW("lock_space", 0x400000u),
    VLIBC_LOCK_ROW("lock_ttys1", 0x800000u),
    VLIBC_LOCK_ROW("lock_srvmgr", 0x1000000u),
    VLIBC_LOCK_ROW("lock_vexomount", 0x2000000u),
    VLIBC_LOCK_ROW("lock_lunbkptask", 0x4000000u),
    VLIBC_LOCK_ROW("lock_lunbkp_env", 0x8000000u),
    VLIBC_LOCK_ROW("lock_pkg", 0x10000000u),
    VLIBC_LOCK_ROW("lock_ftp_currlog", 0x20000000u),
    VLIBC_LOCK_ROW("lock_sshd_refernce", 0x40000000u),
    VLIBC_LOCK_ROW("lock_sftp_currlog", 0x80000000u),
    {nullptr, "", 0u, 0, 0},
};
static_assert(std::size(rgslckList) == vlibc::lock::kRows + 1,
              "the directory check makes one file per row");

namespace {

constexpr int kShNb = LOCK_SH | LOCK_NB;
constexpr int kExNb = LOCK_EX | LOCK_NB;
constexpr int kRows = vlibc::lock::kRows;

// How often a blocking request looks again at a lock that another thread of
// the process is still waiting for.
constexpr useconds_t kWaitingPollUs = 10000;

// The stream of each row that a thread is waiting on in a blocking flock,
// without the mutex; the process does not hold that lock yet.
std::FILE *g_waiting[kRows];

// In the child of a fork the waiting threads are gone: their streams are
// the child's copies, closed (without unlocking) as VLIBCFileCloseLock
// closes the held ones.
void forget_waiting() {
    for (std::FILE *&fp : g_waiting) {
        if (fp)
            std::fclose(fp);
        fp = nullptr;
    }
}

enum class Attempt { kHeld, kRetry, kRefused };

// The operations a lock may be taken with.
bool valid_op(int op) {
    return op == LOCK_SH || op == LOCK_EX || op == kShNb || op == kExNb;
}

// One pass over the table.  On anything but kHeld every count this pass
// added has been taken back again.  *gone is set when a lock file was not
// there.
Attempt attempt(uint32_t wanted, int op, bool *gone) {
    std::unique_lock<vlibc::ForkSafeMutex> hold(vlibc::lock::g_table_mutex);
    uint32_t acquired = 0, touched = 0;
    for (int i = 0; i < kRows; ++i) {
        LockEntry *row = &rgslckList[i];
        if (!(row->iLockBit & wanted))
            continue;
        // Another thread is waiting for this lock in flock: a request that
        // does not block finds it taken, one that blocks waits as well.
        while (g_waiting[i]) {
            if (op & LOCK_NB) {
                vlibc::lock::unlock_rows(touched);
                return Attempt::kRetry;
            }
            hold.unlock();
            ::usleep(kWaitingPollUs);
            hold.lock();
        }
        if (row->fp) {
            ++row->cRef;
            acquired |= row->iLockBit;
            touched |= row->iLockBit;
            // Upgrading a shared lock would need a second flock on the same
            // description, which converts it and so changes what the earlier
            // caller holds; counting it in would make the caller believe it
            // excludes others while they share it: refused outright.
            if ((row->iLockOp & LOCK_SH) && (op & LOCK_EX)) {
                vlibc::lock::unlock_rows(touched);
                return Attempt::kRefused;
            }
            continue;
        }
        std::FILE *fp = vlibc::lock::open_lock_stream(row->szPath);
        if (!fp) {
            *gone = *gone || errno == ENOENT;
            continue;
        }
        int locked;
        if (op & LOCK_NB) {
            locked = ::flock(::fileno(fp), op);
        } else {
            g_waiting[i] = fp;
            hold.unlock();
            locked = ::flock(::fileno(fp), op);
            hold.lock();
            g_waiting[i] = nullptr;
        }
        if (locked != 0) {
            std::fclose(fp);
            vlibc::lock::unlock_rows(touched);
            return Attempt::kRetry;
        }
        row->fp = fp;
        row->cRef = 1;
        row->iLockOp = op;
        touched |= row->iLockBit;
        acquired |= row->iLockBit;
    }
    if (acquired == wanted)
        return Attempt::kHeld;
    vlibc::lock::unlock_rows(acquired);
    return Attempt::kRetry;
}

} // namespace

namespace vlibc::lock {

ForkSafeMutex g_table_mutex(ForkRank::kLockTable, forget_waiting);

int held_descriptors(int *fds) {
    ForkSafeLock hold(g_table_mutex);
    int n = 0;
    for (const LockEntry *row = rgslckList; row->iLockBit; ++row)
        if (row->fp)
            fds[n++] = ::fileno(row->fp);
    return n;
}

} // namespace vlibc::lock

int VLIBCFileLock(int iLockWord, int iTimeout) {
    const auto word = static_cast<uint32_t>(iLockWord);
    const int op = static_cast<int>(word & vlibc::lock::kOpMask);
    const uint32_t wanted = word & ~vlibc::lock::kOpMask;
    // Any other operation (LOCK_UN, LOCK_NB alone) would report a lock that
    // is not held.
    if (wanted && !valid_op(op)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (VLIBCILockCheckDir() != 0)
        return -1;
    // The budget counts 10 ms steps and every retry costs 5 of them, so a
    // timeout of n seconds gives 20 * n + 1 attempts.
    const long long budget = static_cast<long long>(iTimeout) * 100;
    for (long long elapsed = 0; elapsed <= budget || iTimeout == -1; elapsed += 5) {
        bool gone = false;
        switch (attempt(wanted, op, &gone)) {
        case Attempt::kHeld:
            return 0;
        case Attempt::kRefused:
            VLIBC_ERR(ERR_LOCK_FAILED);
            return -1;
        case Attempt::kRetry:
            break;
        }
        if (iTimeout == 0)
            break;
        // A lock file removed meanwhile (a /tmp cleaner) is made again, or
        // the wait would never end.
        if (gone) {
            vlibc::lock::forget_dir_check();
            if (VLIBCILockCheckDir() != 0)
                return -1;
        }
        ::usleep(50000);
    }
    VLIBC_ERR(ERR_LOCK_FAILED);
    return -1;
}
