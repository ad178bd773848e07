/*
 * Splits a text into its non-empty tokens and appends them to the list; a text of delimiters alone
 * returns 0.
 */
#include <vexocore/list.h>
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstring>

int VLIBCStrTok(const char *szText, const char *szDelim, SzList **ppList) {
    if (!szText || !szDelim || !ppList || !*ppList) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueMalloc<char> copy(strdup(szText));
    if (!copy) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int count = 0;
    // The cursor advances and ends null, while copy keeps the start address that must be freed.
    char *cursor = copy.get();
    while (const char *token = VLIBCStrTokIndex(&cursor, szDelim)) {
        if (VLIBCSzListPush(ppList, token) < 0)
            return -1;
        ++count;
    }
    return count;
}
