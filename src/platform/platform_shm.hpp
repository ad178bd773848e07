// SysV shared memory, attached only when nobody else can have planted or
// changed it: a segment is used when its owner and creator are root or the
// effective user and neither its group nor others may write it.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace vlibc::platform {

enum class ShmResult { kAttached, kMissing, kRefused, kFailed };

// Why a segment was refused.
struct ShmRefusal {
    uid_t owner = 0;       // the owner, or the creator when that is the stranger
    bool foreign = false;  // owned or made by another user
    bool writable = false; // its group or others may write it
    bool too_small = false;
};

// Attaches the segment key of at least size bytes.  With create, a missing
// segment is made with mode (all zeros).  Returns kAttached with *addr set,
// kMissing (no segment and not create), kRefused (someone else's, open to
// writers, or too small: *why, when given, says which) or kFailed (errno
// set).
ShmResult shm_attach(key_t key, std::size_t size, int mode, bool create, void **addr,
                     ShmRefusal *why = nullptr);

void shm_detach(void *addr);

} // namespace vlibc::platform
