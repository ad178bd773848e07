/*
 * Writes each byte of a string as two uppercase hex digits, high half first, and returns the
 * number of digits.
 */
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <climits>
#include <cstring>

int VLIBCStringToHexCode(const char *source, char *dest, unsigned size) {
    if (!source || !dest || source == dest) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const std::size_t n = std::strlen(source);
    // The count must fit the result too.
    if (size < 2 * static_cast<unsigned long long>(n) + 1 || n > INT_MAX / 2) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Read as unsigned, a byte such as 0xE9 shifts down to index 14 and gives "E9"; a negative
    // char would index before the table.
    const auto *s = reinterpret_cast<const unsigned char *>(source);
    for (std::size_t i = 0; i < n; ++i) {
        dest[2 * i] = kDigits[s[i] >> 4];
        dest[2 * i + 1] = kDigits[s[i] & 0xF];
    }
    dest[2 * n] = '\0';
    return static_cast<int>(2 * n);
}
