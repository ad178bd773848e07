/*
 * Builds an empty list inside a single malloc'ed block, with the header in front and a NUL in the
 * last byte.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <cstdlib>

namespace vlibc::list {

void init(SzList *l, int size) noexcept {
    char *base = reinterpret_cast<char *>(l);
    l->nSize = size;
    l->nItem = 0;
    l->fMode = vlibc::list::kUnsorted;
    l->nFree = size - kHeader;
    l->EndofFree = base + size;
    l->pszEmpty = base + size - 1;
    *l->pszEmpty = '\0';
}

} // namespace vlibc::list

SzList *VLIBCSzListAlloc(int size) {
    // Zero and negative sizes are raised too, before the cast to size_t.
    if (size < 512)
        size = 512;
    auto *l = static_cast<SzList *>(std::malloc(static_cast<std::size_t>(size)));
    if (!l) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    vlibc::list::init(l, size);
    return l;
}
