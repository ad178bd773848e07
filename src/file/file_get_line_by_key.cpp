/*
 * Collects the lines that key_match accepts for the given keys and returns the item count of the
 * whole list, or -1 on failure.
 */
#include "file/file_line_impl.hpp"

#include <vexocore/file.h>

int VLIBCFileGetLineByKey(const char *szFile, const SzList *pKeys, SzList **ppResult,
                          const char *szSeparators) {
    if (!ppResult || !szSeparators) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd(szFile ? vlibc::line::open_read(szFile) : -1);
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    bool failed = false;
    vlibc::line::for_each_line(fd.get(), {}, [&](std::string_view line) {
        int m = vlibc::line::key_match(line.data(), pKeys, szSeparators);
        // A result of 0 just passes over the line; a negative one or a failed push ends the scan.
        failed = m < 0 || (m == 1 && VLIBCSzListPush(ppResult, line.data()) < 0);
        return !failed;
    });
    if (failed)
        return -1;
    return *ppResult ? (*ppResult)->nItem : 0;
}
