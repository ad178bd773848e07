/*
 * Compares the piece of a line cut at "=", once trimmed, with szKey; comment lines do not match.
 */
#include <vexocore/file.h>
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstring>

int VLIBCILineKeyMatch(char *line, const char *szKey) {
    if (!line || !szKey) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return 0;
    }
    // Sized for the whole line, since the piece to be trimmed can be as long as that.
    vlibc::UniqueMalloc<char> scratch(static_cast<char *>(std::malloc(std::strlen(line) + 1)));
    if (!scratch)
        return 0;
    if (line[0] == '#' || line[0] == ';')
        return 0;
    char *cursor = line;
    char *piece = VLIBCStrTokIndex(&cursor, "=");
    if (!piece)
        return 0;
    VLIBCStrTrimSpace(piece, scratch.get());
    return std::strcmp(scratch.get(), szKey) == 0 ? 1 : 0;
}
