/*
 * Accepts a printf format only when a "%s", an '=', another "%s" and a newline follow in that
 * order; null passes too.
 */
#include <vexocore/file.h>

#include "internal/vlibc.hpp"

#include <cstring>

int VLIBCIFileCheckFormat(const char *szFormat) {
    if (!szFormat)
        return 1;
    const char *key = std::strstr(szFormat, "%s");
    const char *eq = key ? std::strchr(key, '=') : nullptr;
    const char *value = eq ? std::strstr(eq + 1, "%s") : nullptr;
    if (value && std::strchr(value, '\n'))
        return 1;
    VLIBC_ERR(ERR_FORMAT_ERROR);
    return 0;
}
