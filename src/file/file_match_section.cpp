/*
 * Tells whether a line is the header of section szSection, with only whitespace after the bracket.
 */
#include "file/file_impl.hpp"

#include <vexocore/file.h>

#include <cstring>

int VLIBCIFileMatchSection(const char *szLine, int cbLine, const char *szSection) {
    if (!szLine || !szSection) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const std::size_t n = std::strlen(szSection);
    // The length test comes first to keep the reads within cbLine: "ab" needs 4 bytes.
    if (cbLine < 0 || static_cast<std::size_t>(cbLine) < n + 2 || szLine[0] != '[' ||
        std::memcmp(szLine + 1, szSection, n) != 0 || szLine[n + 1] != ']')
        return 0;
    for (std::size_t i = n + 2; i < static_cast<std::size_t>(cbLine); ++i)
        if (!vlibc::file::is_c_space(szLine[i]))
            return 0;
    return 1;
}
