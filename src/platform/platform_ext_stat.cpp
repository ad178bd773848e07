/*
 * Answers the extended stat calls with one statx each and copies the result into the caller's
 * record. The path calls go through stat_path, which first resolves the name when
 * VEXOST_IS_CASELESS is set, and join the descriptor call in stat_at, where fill writes the parts
 * the flag word asks for. When the lookup or statx fails, the record is left untouched.
 */
#include "platform/platform_ext_stat.hpp"
#include "platform/platform_caseless.hpp"

#include "internal/vlibc.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vlibc::platform {
namespace {

constexpr unsigned kMask = STATX_BASIC_STATS | STATX_BTIME;

struct timespec to_timespec(const struct statx_timestamp &t) {
    struct timespec ts {};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return ts;
}

void fill(const struct statx &sx, unsigned flags, ExtStat *st) {
    if (flags & VEXOST_STD) {
        struct stat &s = st->stStat;
        std::memset(&s, 0, sizeof s);
        s.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        s.st_ino = sx.stx_ino;
        s.st_mode = sx.stx_mode;
        s.st_nlink = sx.stx_nlink;
        s.st_uid = sx.stx_uid;
        s.st_gid = sx.stx_gid;
        s.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
        s.st_size = static_cast<off_t>(sx.stx_size);
        s.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
        s.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
        s.st_atim = to_timespec(sx.stx_atime);
        s.st_mtim = to_timespec(sx.stx_mtime);
        s.st_ctim = to_timespec(sx.stx_ctime);
    }
    if (flags & VEXOST_CRTIME) {
        // Without STATX_BTIME in stx_mask the kernel supplied no birth time, whatever kMask asked
        // for.
        st->tsCreate = (sx.stx_mask & STATX_BTIME) ? to_timespec(sx.stx_btime) : timespec{};
    }
}

int stat_at(int dirfd, const char *name, int at_flags, unsigned flags, ExtStat *st) {
    struct statx sx;
    if (::statx(dirfd, name, at_flags, kMask, &sx) != 0)
        return -1;
    fill(sx, flags, st);
    return 0;
}

int stat_path(const char *path, int at_flags, unsigned flags, ExtStat *st) {
    if (!(flags & VEXOST_IS_CASELESS))
        return stat_at(AT_FDCWD, path, at_flags, flags, st);
    CaselessPath found;
    if (resolve_caseless(path, &found) != 0)
        return -1;
    // found owns the directory descriptor that the name is relative to, so it must outlive this
    // call.
    return stat_at(found.dir.get(), found.name, at_flags, flags, st);
}

} // namespace

int vexo_stat(const char *path, unsigned flags, ExtStat *st) {
    return stat_path(path, 0, flags, st);
}

int vexo_lstat(const char *path, unsigned flags, ExtStat *st) {
    return stat_path(path, AT_SYMLINK_NOFOLLOW, flags, st);
}

int vexo_fstat(int fd, unsigned flags, ExtStat *st) {
    // The empty name with AT_EMPTY_PATH makes statx report on fd itself; no path is resolved, so
    // VEXOST_IS_CASELESS changes nothing here.
    return stat_at(fd, "", AT_EMPTY_PATH, flags, st);
}

int vexo_utime(const char *, const struct timespec *) {
    errno = ENOSYS;
    return -1;
}

} // namespace vlibc::platform
