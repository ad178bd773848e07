#include <vexocore/unicode.h>

#include "internal/fork_safe.hpp"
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

// The converter cache: process-wide, only ever filled (a slot left null by
// a failed open is tried again), under the mutex.  An ICU converter keeps
// the state of the conversion it is in, so the cached ones are never used to
// convert: each thread converts with clones of its own, made from them on
// its first use of a code page and closed when the thread ends.  The cached
// converters are never closed; the process's end reclaims them.  After fork
// the child has its own copy of the slots and of the forking thread's
// clones, all usable.
vlibc::ForkSafeMutex g_mutex(vlibc::ForkRank::kConverters);
UConverter *g_converters[kCodePages];

// This thread's clones.  The slots are plain thread-local memory, read on
// every conversion: initial-exec, so that a read is one load from the thread
// pointer, as the slots are small enough for the static TLS that the C
// library keeps even for a library loaded late.  The closer, touched only
// when a clone is made, closes them when the thread ends.
[[gnu::tls_model("initial-exec")]] thread_local UConverter *t_converters[kCodePages];

struct ThreadCloser {
    ThreadCloser() = default;
    ThreadCloser(const ThreadCloser &) = delete;
    ThreadCloser &operator=(const ThreadCloser &) = delete;
    ~ThreadCloser() {
        for (UConverter *&cnv : t_converters) {
            if (cnv)
                ucnv_close(cnv);
            cnv = nullptr;
        }
    }
};
thread_local ThreadCloser t_closer;

// This thread's clone of code page n's converter, opening the cached one
// first when needed.  Null with ERR_OPEN_FAILED when either fails.
UConverter *clone_for_thread(int n) {
    vlibc::ForkSafeLock hold(g_mutex);
    UErrorCode status = U_ZERO_ERROR;
    if (!g_converters[n])
        g_converters[n] = vlibc::platform::icu_open_converter(kConverterNames[n], &status);
    UConverter *cnv = g_converters[n] ? ucnv_clone(g_converters[n], &status) : nullptr;
    if (!cnv) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return nullptr;
    }
    (void)&t_closer; // its destructor is registered on this first use
    return cnv;
}

} // namespace

UConverter *VLIBCUnicodeIOpenConvertor(int n) {
    if (static_cast<unsigned>(n) >= kCodePages) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    UConverter *&mine = t_converters[n];
    if (!mine)
        mine = clone_for_thread(n);
    return mine;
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
