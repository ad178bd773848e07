#include "file/file_line_impl.hpp"

#include <vexocore/file.h>

int VLIBCFileGetLineByKey(const char *szFile, const SzList *pKeys, SzList **ppResult,
                          const char *szSeparators) {
    if (!ppResult || !szSeparators) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd = szFile ? vlibc::open_for_reading(szFile) : vlibc::UniqueFd();
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    bool failed = false;
    int code = 0;
    const bool read_ok = vlibc::line::for_each_line(
        fd.get(), {},
        [&](std::string_view line) {
            int m = vlibc::line::key_match(line.data(), pKeys, szSeparators);
            failed = m < 0 || (m == 1 && VLIBCSzListPush(ppResult, line.data()) < 0);
            return !failed;
        },
        &code);
    if (failed)
        return -1;
    if (!read_ok) {
        VLIBC_ERR(code);
        return -1;
    }
    return *ppResult ? (*ppResult)->nItem : 0;
}
