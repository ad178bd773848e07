#include "locks.hpp"

#include <vexocore/error.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexocli {
namespace {

constexpr int kRows = 28;
// For each row adopted from the calling "vexocore lock": the descriptor it
// handed down (passed on as it is), else -1.
int g_inherited_fd[kRows] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int row_index(uint32_t bit) {
    for (int i = 0; i < kRows; ++i)
        if (rgslckList[i].iLockBit == bit)
            return i;
    return -1;
}

// True when fd is open here and is the row's lock file.
bool is_lock_file(int fd, const LockEntry &row) {
    struct stat open_st, path_st;
    return fd > 2 && ::fstat(fd, &open_st) == 0 && S_ISREG(open_st.st_mode) &&
           ::lstat(row.szPath, &path_st) == 0 && open_st.st_dev == path_st.st_dev &&
           open_st.st_ino == path_st.st_ino;
}

} // namespace

std::optional<int> parse_seconds(const char *text) {
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (!*text || *end || errno || !(v >= 0) || v > INT_MAX / 100)
        return std::nullopt;
    return static_cast<int>(std::ceil(v));
}

std::optional<uint32_t> lock_bit(const char *name) {
    if (!std::strncmp(name, "lock_", 5))
        name += 5;
    for (const LockEntry *row = rgslckList; row->iLockBit; ++row)
        if (!std::strcmp(lock_name(*row), name))
            return row->iLockBit;
    return std::nullopt;
}

const char *lock_name(const LockEntry &row) {
    return std::strrchr(row.szPath, '/') + 1 + 5; // past "lock_"
}

void adopt_inherited_locks() {
    const char *env = std::getenv(kLocksEnv);
    if (!env)
        return;
    std::string list = env;
    for (std::size_t pos = 0; pos < list.size();) {
        std::size_t end = list.find(' ', pos);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(pos, end - pos);
        pos = end + 1;
        char name[64], mode[3];
        int fd = -1;
        if (std::sscanf(item.c_str(), "%63[a-z0-9_]:%d:%2[a-z]", name, &fd, mode) != 3)
            continue;
        std::optional<uint32_t> bit = lock_bit(name);
        int i = bit ? row_index(*bit) : -1;
        if (i < 0 || rgslckList[i].fp || !is_lock_file(fd, rgslckList[i]))
            continue;
        // Locking a description that holds the lock already changes nothing;
        // one that does not (a descriptor opened by someone else) fails
        // while another process holds it, and is then not taken as held.
        const bool sh = !std::strcmp(mode, "sh");
        if (::flock(fd, (sh ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
            continue;
        // A private descriptor of the same open description: the library may
        // close it, but it never unlocks it, since this count is never given
        // back.
        int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        std::FILE *fp = own >= 0 ? ::fdopen(own, "r") : nullptr;
        if (!fp) {
            if (own >= 0)
                ::close(own);
            continue;
        }
        LockEntry &row = rgslckList[i];
        row.fp = fp;
        row.cRef = 1;
        // Shared as the not-blocking kind, so that the library refuses to
        // "upgrade" it for an exclusive request instead of counting it in.
        row.iLockOp = sh ? LOCK_SH | LOCK_NB : LOCK_EX | LOCK_NB;
        g_inherited_fd[i] = fd;
    }
}

int LockRequest::read(const Call &call, const std::vector<const char *> &names) {
    for (const char *name : names) {
        std::optional<uint32_t> bit = lock_bit(name);
        if (!bit)
            return call.usage_error(std::string("unknown lock '") + name +
                                    "' (vexocore lock --list names them)");
        bits_ |= *bit;
    }
    shared_ = call.has("shared");
    nonblock_ = call.has("nonblock");
    if (const char *w = call.value("wait")) {
        std::optional<int> s = parse_seconds(w);
        if (!s)
            return call.usage_error(std::string("bad number of seconds '") + w + "'");
        wait_ = *s;
    }
    return -1;
}

int LockRequest::take(const Call &call) {
    if (!bits_)
        return kExitOk;
    int op = shared_ ? LOCK_SH : LOCK_EX;
    if (!shared_)
        for (int i = 0; i < kRows; ++i)
            if ((rgslckList[i].iLockBit & bits_) && g_inherited_fd[i] >= 0 &&
                (rgslckList[i].iLockOp & LOCK_SH))
                return call.error(std::string("lock ") + lock_name(rgslckList[i]) +
                                  ": held shared by the calling vexocore lock; it cannot be "
                                  "taken exclusive inside it");
    // Without a time limit flock itself waits (one blocking attempt); with
    // one, not-blocking attempts are retried until it runs out.
    int timeout = 0;
    if (nonblock_ || wait_ >= 0) {
        op |= LOCK_NB;
        timeout = nonblock_ ? 0 : wait_;
    }
    if (VLIBCFileLock(static_cast<int>(bits_) | op, timeout) == 0) {
        taken_ = true;
        return kExitOk;
    }
    if (VLIBCErrGet() != ERR_LOCK_FAILED)
        return report_failure("/tmp/lock", "cannot prepare the lock files", call.failure_status());
    // Name the lock that is held elsewhere: the first one that cannot be had
    // at once now.
    std::string names;
    for (const LockEntry *row = rgslckList; row->iLockBit; ++row) {
        if (!(row->iLockBit & bits_) || row->fp)
            continue;
        if (VLIBCFileLock(static_cast<int>(row->iLockBit) | (op | LOCK_NB), 0) == 0) {
            VLIBCFileUnlock(static_cast<int>(row->iLockBit));
            continue;
        }
        names = lock_name(*row);
        break;
    }
    if (names.empty()) // let go of in the meantime: name them all
        for (const LockEntry *row = rgslckList; row->iLockBit; ++row)
            if (row->iLockBit & bits_)
                names += (names.empty() ? "" : " ") + std::string(lock_name(*row));
    std::string text = "lock " + names + ": held by another process";
    if (!nonblock_ && wait_ > 0)
        text += " (timed out after " + std::to_string(wait_) + " s)";
    message(text);
    return kExitNo;
}

void LockRequest::release() const {
    if (taken_)
        VLIBCFileUnlock(static_cast<int>(bits_));
}

bool LockRequest::pass_on() const {
    std::string env;
    for (int i = 0; i < kRows; ++i) {
        const LockEntry &row = rgslckList[i];
        if (!row.fp)
            continue;
        int fd = g_inherited_fd[i];
        if (fd < 0) {
            fd = ::fileno(row.fp);
            int flags = ::fcntl(fd, F_GETFD);
            if (flags < 0 || ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) != 0)
                return false;
        }
        if (!env.empty())
            env += ' ';
        env += std::string(lock_name(row)) + ":" + std::to_string(fd) +
               ((row.iLockOp & LOCK_SH) ? ":sh" : ":ex");
    }
    return ::setenv(kLocksEnv, env.c_str(), 1) == 0;
}

} // namespace vexocli
