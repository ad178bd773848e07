#include <vexocore/unicode.h>

#include "internal/fork_safe.hpp"
#include "internal/vlibc.hpp"
#include "unicode/unicode_impl.hpp"

#include <cstring>
#include <iterator>
#include <new>

namespace vlibc::unicode {

std::atomic<const UpperCache *> g_upper_cache{nullptr};

namespace {

// Building and publishing take turns under this mutex.
vlibc::ForkSafeMutex g_mutex(vlibc::ForkRank::kUpperCache);

// Every cache built, one per locale name used (the supported names are
// eleven), kept for the life of the process: a thread may still read the
// one that another locale's cache replaced as the last one asked for.
const UpperCache *g_built[16];

// True when upper-casing in locale maps each code point on its own, so that
// mapping a string piece by piece gives ICU's result for the whole.  That
// holds for the root locale and every supported name; the Lithuanian and
// Greek rules look at neighbouring characters and would fail a probe.
bool upper_is_per_code_point(const char *locale) {
    static const UChar probes[][2] = {{u'i', 0x0307}, {0x03B1, 0x0301}, {0x03B9, 0x0308}};
    for (const auto &probe : probes) {
        UChar whole[8], parts[8];
        UErrorCode status = U_ZERO_ERROR;
        int32_t nw = u_strToUpper(whole, 8, probe, 2, locale, &status);
        int32_t n1 = u_strToUpper(parts, 4, probe, 1, locale, &status);
        int32_t n2 =
            U_SUCCESS(status) ? u_strToUpper(parts + n1, 4, probe + 1, 1, locale, &status) : 0;
        if (U_FAILURE(status) || nw != n1 + n2 || u_memcmp(whole, parts, nw) != 0)
            return false;
    }
    return true;
}

// Fills every entry from ICU; false when some ASCII character does not map
// to a single unit.  Entries ICU maps to more than 3 units stay empty and
// send their strings to the general path.
bool fill(UpperCache &c) {
    for (UChar32 cp = 0; cp < 0x800; ++cp) {
        const UChar src = static_cast<UChar>(cp);
        UChar dst[4];
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = u_strToUpper(dst, 4, &src, 1, c.locale, &status);
        if (U_SUCCESS(status) && n >= 1 && n <= 3) {
            u_memcpy(c.entries[cp].units, dst, n);
            c.entries[cp].length = static_cast<unsigned char>(n);
        }
        if (cp < 0x80) {
            if (c.entries[cp].length != 1)
                return false;
            c.ascii[cp] = c.entries[cp].units[0];
        }
    }
    return true;
}

} // namespace

const UpperCache *upper_cache_of(const char *locale) {
    vlibc::ForkSafeLock hold(g_mutex);
    const UpperCache *found = nullptr;
    std::size_t i = 0;
    for (; i < std::size(g_built) && g_built[i]; ++i) {
        if (std::strncmp(g_built[i]->locale, locale, sizeof g_built[i]->locale - 1) == 0) {
            found = g_built[i];
            break;
        }
    }
    if (!found) {
        if (i == std::size(g_built))
            return nullptr;
        auto *c = new (std::nothrow) UpperCache{};
        if (!c)
            return nullptr;
        std::strncpy(c->locale, locale, sizeof c->locale - 1);
        c->usable = upper_is_per_code_point(locale) && fill(*c);
        g_built[i] = found = c;
    }
    g_upper_cache.store(found, std::memory_order_release);
    return found;
}

} // namespace vlibc::unicode

int VLIBCUnicodeUTF8StrUpper(const char *source, char *destination, int size) {
    if (!source || size < 0 || (size > 0 && !destination)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (!*source) {
        if (size > 0)
            *destination = '\0';
        return 0;
    }
    vlibc::unicode::Utf16Buf work, upper;
    int n = vlibc::unicode::upper_from_utf8(source, work, upper, VLIBC_SOURCE);
    if (n < 0)
        return -1;
    vlibc::unicode::Utf8Buf utf8;
    // A UTF-16 unit takes at most three UTF-8 bytes, so this always leaves room for the NUL.
    if (!utf8.reserve(6LL * n + 1)) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(utf8.data(), utf8.capacity(), &length, upper.data(), n, &status);
    if (U_FAILURE(status)) {
        VLIBC_ERR(ERR_UNKNOWN);
        return -1;
    }
    // A 4-byte result needs size 5; with size 4 the destination becomes empty, yet 4 is still
    // returned.
    if (size > 0) {
        // Too small a destination is emptied rather than cut, so that a
        // caller never mistakes a partial name for the whole.
        if (length < size) {
            std::memcpy(destination, utf8.data(), static_cast<size_t>(length));
            destination[length] = '\0';
        } else {
            destination[0] = '\0';
        }
    }
    return length;
}
