/*
 * Runs a set operation's pass over two lists, either in place on the first or into a new list. Two
 * sorted lists must share one sort mode.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

namespace vlibc::list {

SzList *filter(SzList *a, const SzList *b, int mode, FilterPass pass, const char *source) noexcept {
    if (!a || !b) {
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, source);
        return nullptr;
    }
    const int ma = a->fMode, mb = b->fMode;
    if (ma != kUnsorted && mb != kUnsorted && ma != mb) {
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, source);
        return nullptr;
    }
    Result r(&a, mode & kNewList, in_use(a));
    if (!r.get())
        return nullptr;
    const bool ok = pass(a, b, ma, mb, r);
    // The result is marked sorted only when both inputs were.
    if (ok && ma && mb)
        r.get()->fMode = ma;
    // On failure a new list is freed by Result's destructor, while an in-place list stays with the
    // caller.
    return ok ? r.release() : nullptr;
}

} // namespace vlibc::list
