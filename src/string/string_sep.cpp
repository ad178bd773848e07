/*
 * Splits a private copy of the text at any delimiter character and pushes each field onto the
 * list.
 */
#include <vexocore/list.h>
#include <vexocore/string.h>

#include "string/string_impl.hpp"

#include <cstring>

int VLIBCStrSep(const char *szText, const char *szDelim, SzList **ppList) {
    if (!szText || !szDelim || !ppList || !*ppList) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueMalloc<char> copy = vlibc::str::copy_text(szText, VLIBC_SOURCE);
    if (!copy)
        return -1;
    int count = 0;
    char *cursor = copy.get();
    // strsep returns empty fields too and nulls the cursor after the last: "a,,b" split at ","
    // pushes three fields.
    while (const char *field = strsep(&cursor, szDelim)) {
        if (VLIBCSzListPush(ppList, field) < 0)
            return -1;
        ++count;
    }
    return count;
}
