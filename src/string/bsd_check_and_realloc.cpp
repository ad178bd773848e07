/*
 * Grows a caller's buffer on demand: VLIBCCheckAndRealloc keeps a pointer and its size in step,
 * and reallocf does the resizing. The buffer never shrinks.
 */
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/types.h>

// Unlike realloc, a null result means the old block is gone: it is freed on failure and also for
// size 0.
void *reallocf(void *block, size_t size) {
    void *p = nullptr;
    if (size != 0)
        p = block ? std::realloc(block, size) : std::malloc(size);
    if (!p && block) {
        // The caller reports the failure with errno: keep realloc's.
        int saved = errno;
        std::free(block);
        errno = saved;
    }
    return p;
}

int VLIBCCheckAndRealloc(void **data, size_t *size, size_t need) {
    // A buffer with size 0 contradicts itself and is refused; with a null buffer the old size is
    // not looked at.
    if (!data || !size || need == 0 || (*data && *size == 0)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (*data) {
        if (need <= *size)
            return 0;
        void *p = reallocf(*data, need);
        if (!p) {
            // reallocf has already freed the block, so the caller's pointer must be cleared. errno
            // is put back after the error code is set, for %m below.
            int saved = errno;
            *data = nullptr;
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            errno = saved;
            VLIBC_LOG(LOG_ERR, "NULL != *ppData, cbNeed=[%zd] > *pcbAlloc=[%zd]. errno=%d/%m",
                      static_cast<ssize_t>(need), static_cast<ssize_t>(*size), saved);
            return -1;
        }
        *data = p;
    } else {
        // Only this first allocation is zeroed; bytes gained later through realloc are not.
        void *p = std::calloc(need, 1);
        if (!p) {
            int saved = errno;
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            errno = saved;
            VLIBC_LOG(LOG_ERR, "NULL == *ppData, NULL == malloc(%zd). errno=%d/%m",
                      static_cast<ssize_t>(need), saved);
            return -1;
        }
        *data = p;
    }
    *size = need;
    return 0;
}
