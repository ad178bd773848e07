#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <cstdlib>
#include <cstring>

using namespace vlibc::list;

int VLIBCSzListSet(SzList **ppList, int index, const char *szString) {
    if (!ppList || !*ppList || !szString || index < 0 || index >= (*ppList)->nItem) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    SzList *l = *ppList;
    const std::size_t len = std::strlen(szString);
    char *mine = slots(l)[index];
    if (len <= std::strlen(mine)) {
        std::memmove(mine, szString, len + 1);
    } else {
        // The string may lie in the block (another item), so the old block
        // is released only once it is copied.
        SzList *const orig = l;
        const std::size_t need = len + 1 + static_cast<std::size_t>(extra_for(l, len));
        while (static_cast<std::size_t>(l->nFree) < need) {
            SzList *n = expand_keep(l);
            if (!n) {
                if (l != orig)
                    std::free(l);
                VLIBC_ERR(ERR_OUT_OF_MEMORY);
                return -1;
            }
            if (l != orig)
                std::free(l);
            l = n;
        }
        l->EndofFree -= need;
        std::memmove(l->EndofFree, szString, len + 1);
        l->nFree -= static_cast<int>(need);
        mine = slots(l)[index] = l->EndofFree;
        if (l != orig) {
            std::free(orig);
            *ppList = l;
        }
    }
    // The other items are in order: sorting again moves the new one only.
    const int mode = l->fMode;
    if (mode == kByteOrder || mode == kCaseless) {
        l->fMode = kUnsorted;
        VLIBCSzListSortItems(l, mode);
        return mode == kByteOrder ? VLIBCSzListFind(l, mine) : VLIBCSzListCaseFind(l, mine);
    }
    return index;
}
