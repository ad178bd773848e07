#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstring>

namespace {

// The value of each byte as an uppercase hex digit, or -1: lowercase digits
// end a walk, as does any other byte.
struct DigitTable {
    signed char v[256];
    constexpr DigitTable() : v() {
        for (int c = 0; c < 256; ++c)
            v[c] = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    }
};
constexpr DigitTable kDigit;

inline int digit(unsigned char c) {
    return kDigit.v[c];
}

} // namespace

int VLIBCStrHexCodeToString(const char *hex, char *dest, unsigned size) {
    if (!hex || !dest || hex == dest) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const std::size_t n = std::strlen(hex);
    if (n + 1 > size) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(hex);
    int out = 0;
    for (;;) {
        if (*p == 'x')
            ++p;
        const int hi = digit(p[0]);
        const int lo = hi < 0 ? -1 : digit(p[1]);
        if (lo < 0)
            break;
        dest[out++] = static_cast<char>(hi * 16 + lo);
        p += 2;
    }
    dest[out] = '\0';
    return out;
}
