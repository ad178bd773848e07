/*
 * Splits a text at every character found in szDelim and pushes the fields in order onto the
 * caller's list.
 */
#include <vexocore/list.h>
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstdlib>
#include <cstring>

int VLIBCStrSep(const char *szText, const char *szDelim, SzList **ppList) {
    if (!szText || !szDelim || !ppList || !*ppList) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const std::size_t len = std::strlen(szText);
    // strsep writes NULs into the text it splits, so it gets a copy.
    vlibc::UniqueMalloc<char> copy(static_cast<char *>(std::malloc(len + 1)));
    if (!copy) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::memcpy(copy.get(), szText, len + 1);
    int count = 0;
    char *cursor = copy.get();
    // Adjacent delimiters give empty fields: "a,,b" split at "," counts 3, and an empty text
    // counts 1.
    while (const char *field = strsep(&cursor, szDelim)) {
        if (VLIBCSzListPush(ppList, field) < 0)
            return -1;
        ++count;
    }
    return count;
}
