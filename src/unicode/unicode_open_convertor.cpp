#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "platform/icu_shim.hpp"
#include "unicode/unicode_convert_impl.hpp"

namespace {

constexpr int kCodePages = 36;

// The converter of each code page.  Mac code page n + 17 belongs to
// Windows code page n; several Windows code pages share a Mac one.
constexpr const char *kConverterNames[kCodePages] = {
    "UTF-8",
    "UTF-16",
    "vexo_win_english",
    "vexo_win_greek",
    "vexo_win_westeuro",
    "vexo_win_latin2",
    "vexo_win_turkish",
    "vexo_win_icelandic",
    "vexo_win_cyrillic",
    "vexo_win_japanese",
    "vexo_win_chinsimp",
    "vexo_win_korean",
    "vexo_win_chintrad",
    "vexo_win_easteuro_1250",
    "vexo_win_cyrillic_1251",
    "vexo_win_westeuro_1252",
    "vexo_win_greek_1253",
    "vexo_win_turkish_1254",
    "vexo_win_arabic_1256",
    "vexo_mac_eng_euro",
    "vexo_mac_greek",
    "vexo_mac_eng_euro",
    "vexo_mac_eng_euro",
    "vexo_mac_turkish",
    "vexo_mac_eng_euro",
    "vexo_mac_cyrillic",
    "vexo_mac_japanese",
    "vexo_mac_chinsimp",
    "vexo_mac_korean",
    "vexo_mac_chintrad",
    "vexo_mac_eng_euro",
    "vexo_mac_cyrillic",
    "vexo_mac_eng_euro",
    "vexo_mac_greek",
    "vexo_mac_turkish",
    "vexo_mac_arabic",
};

// The converter cache: process-wide, unguarded, only ever filled (a slot
// left null by a failed open is tried again).  Converters are never closed;
// the process's end reclaims them.  After fork the child has its own copy
// of the slots and of the converters' state.
UConverter *g_converters[kCodePages];

} // namespace

UConverter *VLIBCUnicodeIOpenConvertor(int n) {
    if (static_cast<unsigned>(n) >= kCodePages) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    if (g_converters[n])
        return g_converters[n];
    UErrorCode status = U_ZERO_ERROR;
    g_converters[n] = vlibc::platform::icu_open_converter(kConverterNames[n], &status);
    if (!g_converters[n])
        VLIBC_ERR(ERR_OPEN_FAILED);
    return g_converters[n];
}

int VLIBCUnicodeOpenConvertor(void) {
    return 1;
}

int VLIBCUnicodeCloseConvertor(void) {
    return 1;
}

namespace vlibc::unicode {

const char *converter_name(int n) {
    return static_cast<unsigned>(n) < kCodePages ? kConverterNames[n] : nullptr;
}

} // namespace vlibc::unicode
