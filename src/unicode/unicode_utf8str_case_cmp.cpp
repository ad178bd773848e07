/*
 * Compares two UTF-8 strings without regard to case by upper-casing both in the system locale and
 * letting the shared collator order the results. A failure gives -2, so callers must not take
 * every negative result for "less".
 */
#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_impl.hpp"

int VLIBCUnicodeUTF8StrCaseCmp(const char *a, const char *b) {
    if (!a || !b) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -2;
    }
    UCollator *collator = VLIBCUnicodeIOpenCollator();
    if (!collator)
        return -2;
    // Names are short: all three work buffers normally stay on the stack.
    vlibc::unicode::Utf16Buf work, upper_a, upper_b;
    int na = vlibc::unicode::upper_from_utf8(a, work, upper_a, VLIBC_SOURCE);
    if (na < 0)
        return -2;
    // work is mere scratch and can be reused, but upper_a must stay intact until the collation.
    int nb = vlibc::unicode::upper_from_utf8(b, work, upper_b, VLIBC_SOURCE);
    if (nb < 0)
        return -2;
    switch (ucol_strcoll(collator, upper_a.data(), na, upper_b.data(), nb)) {
    case UCOL_LESS:
        return -1;
    case UCOL_EQUAL:
        return 0;
    default:
        return 1;
    }
}
