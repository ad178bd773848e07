#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_byte_table.hpp"
#include "unicode/unicode_convert_impl.hpp"

#include <cstring>

namespace {

// Room for the byte-order mark that UTF-16 writes before the characters.
constexpr int kSlack = 4;

} // namespace

int VLIBCUnicodeStrUTF8ToCP(int n, const char *source, char *destination, int size) {
    using namespace vlibc::unicode;
    std::size_t len;
    int result;
    UConverter *cnv =
        open_str_conversion(n, source, destination, size, &len, &result, VLIBC_SOURCE);
    if (!cnv)
        return result;
    if (const ByteTable *t = byte_table(n, cnv); t && t->from_utf8_ok && table_length(len)) {
        const int length = utf8_to_bytes(*t, source, len, destination, size);
        if (length == -1)
            VLIBC_ERR(ERR_UNKNOWN);
        if (length != kNotMine)
            return length;
    }
    Utf16Buf utf16;
    const int units = from_utf8(source, len, utf16, VLIBC_SOURCE);
    if (units < 0)
        return -1;

    // No character takes more than the converter's largest size, but a
    // converter may add bytes of its own: UTF-16 writes a byte-order mark.
    // A destination that holds that much takes the result directly; should
    // it still not fit, the conversion is made again in a work buffer of
    // the length ICU reports, so that the destination never keeps a part.
    long long need = static_cast<long long>(units) * ucnv_getMaxCharSize(cnv) + 1 + kSlack;
    Utf8Buf work;
    char *out = size >= need ? destination : nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        if (!out) {
            if (need > INT32_MAX || !work.reserve(need)) {
                VLIBC_ERR(ERR_OUT_OF_MEMORY);
                return -1;
            }
            out = work.data();
        }
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            ucnv_fromUChars(cnv, out, static_cast<int32_t>(need), utf16.data(), units, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && pass == 0) {
            need = static_cast<long long>(length) + 1;
            out = nullptr;
            continue;
        }
        if (U_FAILURE(status))
            break;
        return out == destination ? length : deliver(out, length, destination, size);
    }
    VLIBC_ERR(ERR_UNKNOWN);
    return -1;
}
