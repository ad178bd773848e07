/*
 * Matches the fields of a line against a list of keys, position by position.
 */
#include "file/file_line_impl.hpp"
#include "string/string_impl.hpp"

#include <vexocore/file.h>
#include <vexocore/string.h>

#include <cstring>

namespace vlibc::line {

int key_match(const char *line, const SzList *keys, const char *separators) {
    // Tested before the comment check, so without keys even a comment line matches.
    if (!keys || keys->nItem <= 0)
        return 1;
    if (*line == '#' || *line == ';')
        return 0;
    UniqueMalloc<char> copy = vlibc::str::copy_text(line, VLIBC_SOURCE);
    if (!copy)
        return -1;
    char *cursor = copy.get();
    int used = 0;
    for (char *field = VLIBCStrTokIndex(&cursor, separators); field && used < keys->nItem;
         field = VLIBCStrTokIndex(&cursor, separators)) {
        // An empty item accepts whatever field stands at its position.
        const char *item = keys->pszItem[used++];
        if (*item && std::strcmp(item, field) != 0)
            return 0;
    }
    // Fields beyond the last key are ignored, but too few fail: keys "a", "", "c" against fields
    // a, b leave used at 2 of 3.
    return used == keys->nItem;
}

} // namespace vlibc::line

int VLIBCFileMatch(const char *szLine, const SzList *pKeys, const char *szSeparators) {
    if (!szLine || !szSeparators) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    return vlibc::line::key_match(szLine, pKeys, szSeparators);
}
