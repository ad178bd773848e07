#include "platform/platform_shm.hpp"

#include <cerrno>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace vlibc::platform {

ShmResult shm_attach(key_t key, std::size_t size, int mode, bool create, void **addr,
                     ShmRefusal *why) {
    int id = ::shmget(key, size, mode);
    if (id < 0 && errno == ENOENT) {
        if (!create)
            return ShmResult::kMissing;
        id = ::shmget(key, size, mode | IPC_CREAT | IPC_EXCL);
        if (id < 0 && errno == EEXIST)
            id = ::shmget(key, size, mode);
    }
    if (id < 0)
        return errno == EACCES || errno == EINVAL ? ShmResult::kRefused : ShmResult::kFailed;
    struct shmid_ds ds {};
    if (::shmctl(id, IPC_STAT, &ds) != 0)
        return ShmResult::kFailed;
    uid_t me = ::geteuid();
    auto trusted = [me](uid_t uid) { return uid == 0 || uid == me; };
    ShmRefusal r;
    r.foreign = !trusted(ds.shm_perm.uid) || !trusted(ds.shm_perm.cuid);
    r.owner = trusted(ds.shm_perm.uid) ? ds.shm_perm.cuid : ds.shm_perm.uid;
    r.writable = (ds.shm_perm.mode & 022) != 0;
    r.too_small = ds.shm_segsz < size;
    if (r.foreign || r.writable || r.too_small) {
        if (why)
            *why = r;
        return ShmResult::kRefused;
    }
    void *p = ::shmat(id, nullptr, 0);
    if (p == reinterpret_cast<void *>(-1))
        return ShmResult::kFailed;
    *addr = p;
    return ShmResult::kAttached;
}

void shm_detach(void *addr) {
    ::shmdt(addr);
}

} // namespace vlibc::platform
