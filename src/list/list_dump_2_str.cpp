/*
 * Joins the items into a caller's fixed buffer with the separator between them, and returns the
 * length without the NUL. Blank slots count as empty strings.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <cstring>

using namespace vlibc::list;

int VLIBCSzListDump2Str(const SzList *pList, const char *szSep, char *szBuf, int cbBuf) {
    if (!pList || !szSep || !szBuf || cbBuf < 1) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        VLIBC_LOG(LOG_ERR, "Parameter error");
        return -1;
    }
    // This fill also supplies the terminator, since the copies below write none.
    std::memset(szBuf, 0, static_cast<std::size_t>(cbBuf));
    const std::size_t sep = std::strlen(szSep), room = static_cast<std::size_t>(cbBuf);
    std::size_t used = 0;
    for (int i = 0; i < pList->nItem; ++i) {
        const char *item = slots(pList)[i];
        const std::size_t lead = i ? sep : 0, len = std::strlen(item);
        // Items "ab" and "cd" with a one-byte separator need 2 + 1 + 2 + 1 = 6 bytes; with 5 the
        // call fails and leaves "ab" in the buffer.
        if (used + lead + len + 1 > room) {
            VLIBC_ERR(ERR_DUMP_TOO_LONG);
            return -1;
        }
        std::memcpy(szBuf + used, szSep, lead);
        std::memcpy(szBuf + used + lead, item, len);
        used += lead + len;
    }
    return static_cast<int>(used);
}
