/*
 * Fetches file status by path or descriptor and fills in a create time where the platform gives
 * none. The public functions check their arguments and, but for the create time getter, share one
 * body that makes the platform call and then, if a create time was asked for and is unset, derives
 * it from the record's other times.
 */
#include "internal/vlibc.hpp"
#include "platform/platform_ext_stat.hpp"

#include <vexocore/file.h>

#include <cstring>

namespace {

enum class Call { kStat, kLStat, kFStat };

int call(Call c, const char *path, int fd, unsigned flags, ExtStat *st) {
    switch (c) {
    case Call::kStat:
        return vlibc::platform::vexo_stat(path, flags, st);
    case Call::kLStat:
        return vlibc::platform::vexo_lstat(path, flags, st);
    default:
        return vlibc::platform::vexo_fstat(fd, flags, st);
    }
}

// Both 0 and -1 seconds count as unset, whatever the nanoseconds are.
bool is_set(const struct timespec &t) {
    return t.tv_sec != 0 && t.tv_sec != -1;
}

// Returns a reference to one of its arguments, so both must outlive the result; on a full tie it
// is the first.
const struct timespec &earlier(const struct timespec &a, const struct timespec &b) {
    if (a.tv_sec != b.tv_sec)
        return a.tv_sec < b.tv_sec ? a : b;
    return a.tv_nsec <= b.tv_nsec ? a : b;
}

// The create time that a record's other times give: the earliest of them,
// unless that one is unset.
struct timespec derived_create_time(const struct stat &st) {
    // With change, modify and access times of 300, 200 and 100 the result is 100; with an access
    // time of 0 it falls back to 200.
    const struct timespec &e1 = earlier(st.st_ctim, st.st_mtim);
    const struct timespec &e2 = earlier(e1, st.st_atim);
    return is_set(e2) ? e2 : e1;
}

// The body the five stat functions share.
int ext_stat(Call c, const char *path, int fd, unsigned flags, ExtStat *st) {
    if (call(c, path, fd, flags, st) < 0) {
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
    if (!(flags & VEXOST_CRTIME) || is_set(st->tsCreate))
        return 0;
    // The caller asked for the standard fields too, so the times are already in its record.
    if (flags & VEXOST_STD) {
        st->tsCreate = derived_create_time(st->stStat);
        return 0;
    }
    // A separate record takes the second call, so the caller's gets no fields it did not ask for.
    ExtStat times;
    std::memset(&times, 0, sizeof times);
    // The caseless flag is carried over so that the name is looked up the same way as before.
    if (call(c, path, fd, VEXOST_STD | (flags & VEXOST_IS_CASELESS), &times) < 0) {
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
    st->tsCreate = derived_create_time(times.stStat);
    return 0;
}

} // namespace

int VLIBCFileStat(const char *szFilePath, unsigned int flags, ExtStat *pSt) {
    if (VLIBC_ARG_FAILS(szFilePath, "((void *)0) != szFilePath") ||
        VLIBC_ARG_FAILS(pSt, "((void *)0) != pSt") ||
        VLIBC_ARG_FAILS(!(flags & VEXOST_IS_CASELESS), "!(flags & VEXOST_IS_CASELESS)"))
        return -1;
    return ext_stat(Call::kStat, szFilePath, -1, flags, pSt);
}

int VLIBCFileLStat(const char *szFilePath, unsigned int flags, ExtStat *pSt) {
    if (VLIBC_ARG_FAILS(szFilePath, "((void *)0) != szFilePath") ||
        VLIBC_ARG_FAILS(pSt, "((void *)0) != pSt") ||
        VLIBC_ARG_FAILS(!(flags & VEXOST_IS_CASELESS), "!(flags & VEXOST_IS_CASELESS)"))
        return -1;
    return ext_stat(Call::kLStat, szFilePath, -1, flags, pSt);
}

int VLIBCFileCaselessStat(const char *szFilePath, unsigned int flags, ExtStat *pSt) {
    if (VLIBC_ARG_FAILS(szFilePath, "((void *)0) != szFilePath") ||
        VLIBC_ARG_FAILS(pSt, "NULL != pSt"))
        return -1;
    return ext_stat(Call::kStat, szFilePath, -1, flags | VEXOST_IS_CASELESS, pSt);
}

int VLIBCFileCaselessLStat(const char *szFilePath, unsigned int flags, ExtStat *pSt) {
    if (VLIBC_ARG_FAILS(szFilePath, "((void *)0) != szFilePath") ||
        VLIBC_ARG_FAILS(pSt, "NULL != pSt"))
        return -1;
    return ext_stat(Call::kLStat, szFilePath, -1, flags | VEXOST_IS_CASELESS, pSt);
}

int VLIBCFileFStat(int fd, unsigned int flags, ExtStat *pSt) {
    if (VLIBC_ARG_FAILS(0 <= fd, "0 <= fd") || VLIBC_ARG_FAILS(pSt, "NULL != pSt"))
        return -1;
    // A descriptor has no name to match, so the flag is refused.
    if (flags & VEXOST_IS_CASELESS) {
        VLIBC_ERR(ERR_NOT_SUPPORTED);
        return -1;
    }
    return ext_stat(Call::kFStat, nullptr, fd, flags, pSt);
}

int VLIBCFileCreateTimeGet(const char *szFilePath, const ExtStat *pSt, int caseless,
                           struct timespec *pTimeSpec) {
    if (VLIBC_ARG_FAILS(szFilePath, "((void *)0) != szFilePath") ||
        VLIBC_ARG_FAILS(pTimeSpec, "NULL != pTimeSpec"))
        return -1;
    // Standard fields are requested only without pSt, whose times otherwise serve as the fallback.
    // Just the value 1 turns caseless on; other nonzero values do not.
    unsigned flags =
        VEXOST_CRTIME | (pSt ? 0 : VEXOST_STD) | (caseless == 1 ? VEXOST_IS_CASELESS : 0);
    ExtStat local;
    std::memset(&local, 0, sizeof local);
    if (vlibc::platform::vexo_stat(szFilePath, flags, &local) < 0) {
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
    *pTimeSpec = is_set(local.tsCreate) ? local.tsCreate
                                        : derived_create_time(pSt ? pSt->stStat : local.stStat);
    return 0;
}
