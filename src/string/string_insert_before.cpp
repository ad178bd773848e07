/*
 * Finds the first occurrence of a substring and leaves the insertion there, with its size check,
 * to VLIBCStrInsert.
 */
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstring>

int VLIBCStrInsertBefore(char *base, const char *find, const char *text, char *out, int size) {
    if (!base || !find || !text || size < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // An empty find matches at base, so the text is then prepended.
    char *found = std::strstr(base, find);
    if (!found)
        return 0;
    return VLIBCStrInsert(base, found, text, out, size);
}
