#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Appends come in many small pieces: growing by at least this much keeps the
// number of reallocations low.
constexpr long long kStep = 1024;
} // namespace

int VLIBCStrCat(char **buf, int *size, const char *text) {
    if (!buf || !size) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (!text || !*text)
        return 0;
    const size_t len = std::strlen(text);
    // The text may lie in the buffer itself (a caller appending a part of
    // what it has): it is found again by its offset after the buffer moved.
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    const auto start = reinterpret_cast<std::uintptr_t>(*buf);
    const bool inside = *buf && *size > 0 && at >= start && at < start + *size;
    const std::uintptr_t offset = at - start;
    // Sizes are ints: a buffer that would pass INT_MAX cannot be recorded.
    const long long need = static_cast<long long>(len) + 1;
    if (!*buf || *size <= 0) {
        const long long first = std::max(need, kStep);
        char *p = first > INT_MAX ? nullptr : static_cast<char *>(std::calloc(first, 1));
        *buf = p;
        if (!p) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        *size = static_cast<int>(first);
    }
    const size_t used = std::strlen(*buf);
    if (*size - static_cast<long long>(used) < need) {
        const long long grown = *size + std::max(need, kStep);
        // On failure the caller keeps the old buffer and its size untouched.
        char *p = grown > INT_MAX
                      ? nullptr
                      : static_cast<char *>(std::realloc(*buf, static_cast<size_t>(grown)));
        if (!p) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        *buf = p;
        *size = static_cast<int>(grown);
        if (inside)
            text = p + offset;
    }
    std::memmove(*buf + used, text, len + 1);
    return 0;
}
