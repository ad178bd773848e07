#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_impl.hpp"

using vlibc::unicode::is_continuation;
using vlibc::unicode::trail_bytes;

int VLIBCUnicodeIsUTF8(const char *s) {
    if (!s)
        return 1;
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        int trail = trail_bytes(lead);
        if (trail < 0)
            return 0;
        // A NUL is no continuation byte, so the walk never passes the end.
        for (; trail > 0; --trail, ++p)
            if (!is_continuation(*p))
                return 0;
    }
    return 1;
}

char *VLIBCUnicodeUTF8ForwardNChar(char *s, int n) {
    if (!s || n <= 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    auto *p = reinterpret_cast<unsigned char *>(s);
    for (; n > 0 && *p; --n) {
        int trail = trail_bytes(*p++);
        // Malformed sequences end early and count as one character.
        for (; trail > 0 && is_continuation(*p); --trail)
            ++p;
    }
    return reinterpret_cast<char *>(p);
}
