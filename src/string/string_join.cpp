#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

int VLIBCStrJoin(const char **strings, int count, const char *separator, char **buf, int *size) {
    if (!strings || !separator || !buf || count < 1 || !size || (*buf && *size < 1)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        VLIBC_LOG(LOG_ERR, "Bad parameters!!");
        return -1;
    }
    vlibc::UniqueMalloc<size_t> lengths(
        static_cast<size_t *>(std::malloc(sizeof(size_t) * static_cast<size_t>(count))));
    if (!lengths) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        VLIBC_LOG(LOG_ERR, "Out of memory!!");
        return -1;
    }
    const size_t sep_len = std::strlen(separator);
    size_t sum = 0;
    for (int i = 0; i < count; ++i) {
        // A null entry contributes nothing, not even its separator.
        lengths.get()[i] = strings[i] ? std::strlen(strings[i]) : 0;
        if (strings[i])
            sum += lengths.get()[i] + sep_len;
    }
    if (sum == 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        VLIBC_LOG(LOG_ERR, "The input array is empty!!");
        return -1;
    }
    // The size is recorded as an int: a longer result cannot be described.
    if (sum >= INT_MAX) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        VLIBC_LOG(LOG_ERR, "Out of memory!!");
        return -1;
    }
    const int need = static_cast<int>(sum) + 1;
    if (!*buf || *size < need) {
        // reallocf releases the old buffer on failure, which *buf = null tells.
        *buf = static_cast<char *>(*buf ? reallocf(*buf, static_cast<size_t>(need))
                                        : std::malloc(static_cast<size_t>(need)));
        if (!*buf) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            VLIBC_LOG(LOG_ERR, "Out of memory!!");
            return -1;
        }
        *size = need;
    }
    std::memset(*buf, 0, static_cast<size_t>(*size));
    char *w = *buf;
    for (int i = 0; i < count; ++i) {
        if (!strings[i])
            continue;
        std::memcpy(w, strings[i], lengths.get()[i]);
        w += lengths.get()[i];
        std::memcpy(w, separator, sep_len);
        w += sep_len;
    }
    *(w - sep_len) = '\0';
    return 0;
}
