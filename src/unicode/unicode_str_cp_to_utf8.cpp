/*
 * Converts a string from code page n to UTF-8, directly through a byte table where one serves,
 * otherwise by way of UTF-16.
 */
#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_byte_table.hpp"
#include "unicode/unicode_convert_impl.hpp"

#include <cstring>

int VLIBCUnicodeStrCPToUTF8(int n, const char *source, char *destination, int size) {
    using namespace vlibc::unicode;
    std::size_t len;
    int result;
    UConverter *cnv =
        open_str_conversion(n, source, destination, size, &len, &result, VLIBC_SOURCE);
    // Without a converter, the value that open_str_conversion left in result is the answer.
    if (!cnv)
        return result;
    // A missing table, a clear to_utf8_ok or a refused length each lead to the UTF-16 path.
    if (const ByteTable *t = byte_table(n, cnv); t && t->to_utf8_ok && table_length(len))
        return bytes_to_utf8(*t, source, len, destination, size);
    Utf16Buf utf16;
    const int units = to_utf16(cnv, source, static_cast<long long>(len), utf16, VLIBC_SOURCE);
    if (units < 0)
        return -1;
    return utf16_to_destination(utf16.data(), units, destination, size, VLIBC_SOURCE);
}
