#include <vexocore/string.h>

#include "string/string_impl.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

int VLIBCStrReplace(char *source, const char *find, const char *replacement, char *dest, int size) {
    using vlibc::str::overlaps;
    if (!source || !find || !replacement) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const std::size_t s = std::strlen(source);
    const std::size_t f = std::strlen(find);
    const std::size_t r = std::strlen(replacement);
    // The size test comes before the search: it applies even when find does
    // not occur.
    const std::int64_t need = static_cast<std::int64_t>(s) - static_cast<std::int64_t>(f) +
                              static_cast<std::int64_t>(r) + 1;
    if (size < need) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    char *at = std::strstr(source, find);
    if (!at)
        return 0;
    const std::size_t head = static_cast<std::size_t>(at - source);
    const std::size_t tail = s - head - f; // after the occurrence, NUL excluded
    char *out = dest ? dest : source;
    const std::size_t n = static_cast<std::size_t>(need);
    // The plain copies below are sound when the output is the source itself
    // and the replacement lies outside it, or when the output overlaps
    // neither.  Otherwise a later copy would read bytes an earlier one wrote
    // (a replacement taken from the source's tail, an output that starts
    // inside the source), so the result is built aside first.
    const bool in_place = out == source;
    const bool alias =
        in_place ? overlaps(replacement, r + 1, source, std::max(n, s + 1))
                 : overlaps(out, n, source, s + 1) || overlaps(out, n, replacement, r + 1);
    if (alias) {
        vlibc::UniqueMalloc<char> copy(static_cast<char *>(std::malloc(n)));
        if (!copy) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        std::memcpy(copy.get(), source, head);
        std::memcpy(copy.get() + head, replacement, r);
        std::memcpy(copy.get() + head + r, at + f, tail + 1);
        std::memcpy(out, copy.get(), n);
    } else if (in_place) {
        std::memmove(at + r, at + f, tail + 1);
        std::memcpy(at, replacement, r);
    } else {
        std::memcpy(out, source, head);
        std::memcpy(out + head, replacement, r);
        std::memcpy(out + head + r, at + f, tail + 1);
    }
    return 1;
}

int VLIBCStrDelete(char *source, const char *find, char *dest, int size) {
    return VLIBCStrReplace(source, find, "", dest, size);
}
