/*
 * A header starts with '[' and has ']' as its last non-space byte: "[a] \n" passes, "[" does not.
 */
#include "file/file_impl.hpp"

#include <vexocore/file.h>

int VLIBCIFileIsSection(const char *szLine, int cbLine) {
    if (!szLine || cbLine < 1 || szLine[0] != '[')
        return 0;
    for (int i = cbLine - 1; i > 0; --i) {
        if (vlibc::file::is_c_space(szLine[i]))
            continue;
        return szLine[i] == ']';
    }
    return 0;
}
