#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_convert_impl.hpp"

#include <cstring>

int VLIBCUnicodeStrCPToUTF8(int n, const char *source, char *destination, int size) {
    using namespace vlibc::unicode;
    if (!source || size < 0 || (size > 0 && !destination)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const std::size_t len = std::strlen(source);
    if (n == 0) {
        if (len > INT_MAX) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        return deliver(source, static_cast<int>(len), destination, size);
    }
    UConverter *cnv = VLIBCUnicodeIOpenConvertor(n);
    if (!cnv)
        return -1;
    Utf16Buf utf16;
    const int units = to_utf16(cnv, source, static_cast<long long>(len), utf16, VLIBC_SOURCE);
    if (units < 0)
        return -1;
    return utf16_to_destination(utf16.data(), units, destination, size, VLIBC_SOURCE);
}
