/*
 * Joins all items into a heap buffer that the caller owns and that is enlarged when *pcbResult is
 * too small. Item lengths are measured once, summed to get the size, and reused for the copying.
 * Both the buffer pointer and its recorded size may change.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <vexocore/string.h>

#include <climits>
#include <cstdlib>
#include <cstring>

using namespace vlibc::list;

int VLIBCSzListJoin(const SzList *pList, const char *szSep, char **pszResult, int *pcbResult) {
    if (!pList || !szSep || !pszResult || !*pszResult || !pcbResult || *pcbResult < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        VLIBC_LOG(LOG_ERR, "Parameter error");
        return -1;
    }
    const int n = pList->nItem;
    // With no items the buffer is left untouched, so its old content remains.
    if (n == 0)
        return 0;
    vlibc::UniqueMalloc<std::size_t> lengths(
        static_cast<std::size_t *>(std::malloc(sizeof(std::size_t) * static_cast<std::size_t>(n))));
    if (!lengths) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        VLIBC_LOG(LOG_ERR, "Out of memory!!");
        return -1;
    }
    const std::size_t sep = std::strlen(szSep);
    std::size_t total = 0;
    for (int i = 0; i < n; ++i) {
        lengths.get()[i] = std::strlen(slots(pList)[i]);
        total += lengths.get()[i] + sep;
    }
    // The size is recorded as an int: a longer result cannot be described.
    if (total >= INT_MAX) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        VLIBC_LOG(LOG_ERR, "Out of memory!!");
        return -1;
    }
    // Every item is counted with a separator, the last one too: "a" and "bc" joined by ", " give 3
    // + 4 + 1 = 8, although the text "a, bc" takes only 6 bytes with its NUL.
    const int needed = static_cast<int>(total) + 1;
    if (needed > *pcbResult) {
        *pszResult = static_cast<char *>(reallocf(*pszResult, static_cast<std::size_t>(needed)));
        // reallocf frees the old buffer when it fails, so the caller is left with a null pointer
        // and nothing to release.
        if (!*pszResult) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            VLIBC_LOG(LOG_ERR, "Out of memory!!");
            return -1;
        }
        *pcbResult = needed;
    }
    char *w = *pszResult;
    std::memset(w, 0, static_cast<std::size_t>(*pcbResult));
    for (int i = 0; i < n; ++i) {
        std::memcpy(w, slots(pList)[i], lengths.get()[i]);
        w += lengths.get()[i];
        std::memcpy(w, szSep, sep);
        w += sep;
    }
    // Cuts off the separator written after the last item; at least one item exists here, so the
    // step back stays inside the buffer.
    w[-static_cast<std::ptrdiff_t>(sep)] = '\0';
    return needed;
}
