// SysV shared memory, attached only when nobody else can have planted or
// changed it: a segment is used when its owner and creator are root or the
// effective user and neither its group nor others may write it.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace vlibc::platform {

enum class ShmResult { kAttached, kMissing, kRefused, kFailed };

// Attaches the segment key of at least size bytes.  With create, a missing
// segment is made with mode (all zeros).  Returns kAttached with *addr set,
// kMissing (no segment and not create), kRefused (someone else's, open to
// writers, or too small) or kFailed (errno set).
ShmResult shm_attach(key_t key, std::size_t size, int mode, bool create, void **addr);

void shm_detach(void *addr);

} // namespace vlibc::platform
