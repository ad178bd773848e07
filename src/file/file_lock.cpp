#include "file/file_lock_impl.hpp"
#include "internal/vlibc.hpp"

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

enum class Attempt { kHeld, kRetry, kRefused };

// One pass over the table.  On anything but kHeld every count this pass
// added has been taken back again.
Attempt attempt(uint32_t wanted, int op) {
    uint32_t acquired = 0, touched = 0;
    for (LockEntry *row = rgslckList; row->iLockBit; ++row) {
        if (!(row->iLockBit & wanted))
            continue;
        if (row->fp) {
            ++row->cRef;
            acquired |= row->iLockBit;
            touched |= row->iLockBit;
            // Upgrading a shared lock would need a second flock on the same
            // description, which converts it and so changes what the earlier
            // caller holds: refused outright instead.
            if (row->iLockOp == kShNb && op == kExNb) {
                VLIBCFileUnlock(static_cast<int>(touched));
                return Attempt::kRefused;
            }
            continue;
        }
        std::FILE *fp = vlibc::lock::open_lock_stream(row->szPath);
        if (!fp)
            continue;
        row->fp = fp;
        row->cRef = 1;
        touched |= row->iLockBit;
        if (::flock(::fileno(fp), op) != 0) {
            VLIBCFileUnlock(static_cast<int>(touched));
            return Attempt::kRetry;
        }
        row->iLockOp = op;
        acquired |= row->iLockBit;
    }
    if (acquired == wanted)
        return Attempt::kHeld;
    VLIBCFileUnlock(static_cast<int>(acquired));
    return Attempt::kRetry;
}

} // namespace

int VLIBCFileLock(int iLockWord, int iTimeout) {
    if (VLIBCILockCheckDir() != 0)
        return -1;
    const auto word = static_cast<uint32_t>(iLockWord);
    const int op = static_cast<int>(word & vlibc::lock::kOpMask);
    const uint32_t wanted = word & ~vlibc::lock::kOpMask;
    // The budget counts 10 ms steps and every retry costs 5 of them, so a
    // timeout of n seconds gives 20 * n + 1 attempts.
    const long long budget = static_cast<long long>(iTimeout) * 100;
    for (long long elapsed = 0; elapsed <= budget || iTimeout == -1; elapsed += 5) {
        switch (attempt(wanted, op)) {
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
        ::usleep(50000);
    }
    VLIBC_ERR(ERR_LOCK_FAILED);
    return -1;
}
