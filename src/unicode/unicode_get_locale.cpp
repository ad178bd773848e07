#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"

#include <atomic>
#include <cstring>

extern "C" {
// Written by the library only atomically, so that threads that validate the
// name at once, or re-initialise it, do not race.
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
    std::atomic_ref<int> got(iGotSysLocale);
    if (!force && got.load(std::memory_order_acquire))
        return 1;
    // The check only reads the name, so any number of threads may make it
    // at once; the flag is the one thing it publishes.
    for (const char *supported : kSupportedLocales) {
        if (std::strcmp(g_szSysLocale, supported) == 0) {
            got.store(1, std::memory_order_release);
            return 1;
        }
    }
    VLIBC_ERR(ERR_KEY_NOT_FOUND);
    return -1;
}
