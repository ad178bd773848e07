#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_convert_impl.hpp"

namespace {

constexpr int kUtf16 = 1;

// The number of 16-bit units of source before its zero unit, the
// byte-order mark included, or -1 when source does not begin with a mark.
long long utf16_units(const unsigned char *source) {
    const bool marked =
        (source[0] == 0xFE && source[1] == 0xFF) || (source[0] == 0xFF && source[1] == 0xFE);
    if (!marked)
        return -1;
    long long units = 1;
    while (source[2 * units] != 0 || source[2 * units + 1] != 0)
        ++units;
    return units;
}

} // namespace

int VLIBCUnicodeStrUTF16ToUTF8(const unsigned char *source, char *destination, int size) {
    using namespace vlibc::unicode;
    if (!source || size < 0 || (size > 0 && !destination)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    UConverter *cnv = VLIBCUnicodeIOpenConvertor(kUtf16);
    if (!cnv)
        return -1;
    // An unmarked source has no length here: no buffer can be sized for it.
    const long long units = utf16_units(source);
    if (units < 0 || 2 * units > INT32_MAX) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The converter takes the byte order from the mark and drops it.
    Utf16Buf utf16;
    const int n =
        to_utf16(cnv, reinterpret_cast<const char *>(source), 2 * units, utf16, VLIBC_SOURCE);
    if (n < 0)
        return -1;
    return utf16_to_destination(utf16.data(), n, destination, size, VLIBC_SOURCE);
}
