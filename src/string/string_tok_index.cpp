/*
 * Returns the next non-empty token, cutting the caller's string and advancing its cursor, or null
 * when none is left.
 */
#include <vexocore/string.h>

#include <cstring>

char *VLIBCStrTokIndex(char **ppszCursor, const char *szDelim) {
    if (!ppszCursor || !*ppszCursor || !szDelim)
        return nullptr;
    char *tok;
    do
        tok = strsep(ppszCursor, szDelim);
    while (tok && !*tok);
    return tok;
}
