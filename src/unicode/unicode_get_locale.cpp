#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"

#include <cstring>

extern "C" {
int iGotSysLocale = 0;
}

namespace {

// Nothing in the library writes the name: it stays ICU's root locale unless
// a build fills it, and then only with one of the names below.
char g_szSysLocale[32] = "";

// Search order matters only for speed: the root locale comes first.
constexpr const char *kSupportedLocales[] = {
    "",      "de_DE", "en_US", "es_ES",      "fr_FR",        "it_IT",
    "ja_JP", "ko_KR", "pt_BR", "zh__PINYIN", "zh_TW_STROKE",
};

} // namespace

int VLIBCUnicodeIGetLocale(int force, const char **name) {
    if (name)
        *name = g_szSysLocale;
    if (iGotSysLocale && !force)
        return 1;
    for (const char *supported : kSupportedLocales) {
        if (std::strcmp(g_szSysLocale, supported) == 0) {
            iGotSysLocale = 1;
            return 1;
        }
    }
    VLIBC_ERR(ERR_KEY_NOT_FOUND);
    return -1;
}
