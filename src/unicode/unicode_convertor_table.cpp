/*
 * Describes the converter table of code page n in a stack buffer, then hands the text to the
 * caller's destination.
 */
#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "platform/icu_shim.hpp"
#include "unicode/unicode_convert_impl.hpp"

int VLIBCUnicodeConvertorTable(int n, char *destination, int size) {
    const char *name = vlibc::unicode::converter_name(n);
    if (!name || size < 0 || (size > 0 && !destination)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    char text[sizeof(vlibc::platform::ConverterDirs) + 128];
    const int len = vlibc::platform::icu_describe_table(name, text, sizeof text);
    // A description that does not fit in text is passed on with length 0, never cut short.
    return vlibc::unicode::deliver(text, len < static_cast<int>(sizeof text) ? len : 0, destination,
                                   size);
}
