#include <vexocore/unicode.h>

#include "internal/fork_safe.hpp"
#include "internal/vlibc.hpp"

#include <atomic>
#include <new>

extern "C" {
// Never closed at exit: other code may still compare while the process
// winds down, and the kernel reclaims the memory anyway.  Published with an
// atomic store once the collator is open, so that a thread that finds it set
// may use it at once; ICU's comparisons only read a collator.
UCollator *pucollSysCollator = nullptr;
}

namespace {

// Opening and re-initialising take turns under this mutex.
vlibc::ForkSafeMutex g_mutex(vlibc::ForkRank::kCollator);

// The collators that re-initialisation took out of use.  Another thread may
// still be comparing with one of them, and nothing tells when it is done, so
// they stay open (and reachable from here) for the life of the process.
struct Retired {
    UCollator *collator;
    Retired *next;
};
Retired *g_retired = nullptr;

std::atomic_ref<UCollator *> published() {
    return std::atomic_ref<UCollator *>(pucollSysCollator);
}

} // namespace

UCollator *VLIBCUnicodeIOpenCollator(void) {
    if (UCollator *collator = published().load(std::memory_order_acquire))
        return collator;
    const char *locale = nullptr;
    if (VLIBCUnicodeIGetLocale(0, &locale) == -1)
        return nullptr;
    vlibc::ForkSafeLock hold(g_mutex);
    // Another thread may have opened it while this one waited.
    if (UCollator *collator = published().load(std::memory_order_relaxed))
        return collator;
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(locale, &status);
    if (!collator) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return nullptr;
    }
    published().store(collator, std::memory_order_release);
    return collator;
}

int VLIBCUnicodeOpenCollator(void) {
    return 1;
}

int VLIBCUnicodeCloseCollator(void) {
    return 1;
}

int VLIBCUnicodeReInitLocale(void) {
    std::atomic_ref<int>(iGotSysLocale).store(0, std::memory_order_release);
    vlibc::ForkSafeLock hold(g_mutex);
    UCollator *collator = published().load(std::memory_order_relaxed);
    if (!collator)
        return 1;
    // Kept rather than closed (see Retired).  Without the memory to keep it
    // the collator stays in use: the next comparison still works, in the
    // old locale.
    Retired *node = new (std::nothrow) Retired{collator, g_retired};
    if (!node)
        return 1;
    g_retired = node;
    published().store(nullptr, std::memory_order_release);
    return 1;
}
