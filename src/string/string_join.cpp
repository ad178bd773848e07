#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Writes every non-null entry followed by the separator, then cuts the last
// separator off.
void join_into(char *w, const char **strings, int count, const size_t *lengths,
               const char *separator, size_t sep_len) {
    for (int i = 0; i < count; ++i) {
        if (!strings[i])
            continue;
        std::memcpy(w, strings[i], lengths[i]);
        w += lengths[i];
        std::memcpy(w, separator, sep_len);
        w += sep_len;
    }
    *(w - sep_len) = '\0';
}

} // namespace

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
    // An entry may lie in the result buffer itself, which is cleared (and
    // may move) before the entries are copied: the result is then built
    // aside first.
    vlibc::UniqueMalloc<char> aside;
    if (*buf) {
        const auto start = reinterpret_cast<std::uintptr_t>(*buf);
        for (int i = 0; i < count && !aside; ++i) {
            const auto at = reinterpret_cast<std::uintptr_t>(strings[i]);
            if (strings[i] && at < start + static_cast<std::uintptr_t>(*size) &&
                at + lengths.get()[i] >= start) {
                aside.reset(static_cast<char *>(std::malloc(static_cast<size_t>(need))));
                if (!aside) {
                    VLIBC_ERR(ERR_OUT_OF_MEMORY);
                    syslog(LOG_ERR, "%s:%d Out of memory!!", VLIBC_SOURCE, __LINE__);
                    return -1;
                }
                join_into(aside.get(), strings, count, lengths.get(), separator, sep_len);
            }
        }
    }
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
    if (aside)
        std::memcpy(*buf, aside.get(), static_cast<size_t>(need));
    else
        join_into(*buf, strings, count, lengths.get(), separator, sep_len);
    return 0;
}
