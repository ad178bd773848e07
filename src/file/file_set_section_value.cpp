#include "file/file_impl.hpp"
#include "file/file_modify_section.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

// The section is read and rewritten in one pass over the file: the pairs of
// its first body are read as the walker goes, and the new section is
// written at the end of that body.
int VLIBCFileSetSectionValue(const char *szFile, const char *szSection, const char *szKey,
                             const char *szValue, const char *szFormat) {
    if (VLIBC_ARG_FAILS(szFile, "((void *)0) != szFile") ||
        VLIBC_ARG_FAILS(szSection, "((void *)0) != szSection") ||
        VLIBC_ARG_FAILS(szKey, "((void *)0) != szKey") ||
        VLIBC_ARG_FAILS(szValue, "((void *)0) != szValue") ||
        VLIBC_ARG_FAILS(szFormat, "NULL != szFormat"))
        return -1;
    vlibc::file::OwnedHash hash{VLIBCSzHashAlloc(1024)};
    if (!hash.p)
        return -1;
    vlibc::file::OwnedList work{VLIBCSzListAlloc(512)};
    if (!work.p) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    const vlibc::file::SectionEdit edit{.section = szSection,
                                        .new_name = nullptr,
                                        .pairs = nullptr,
                                        .replace = true,
                                        .format = szFormat,
                                        .key = szKey,
                                        .value = szValue,
                                        .read = &hash.p,
                                        .work = &work.p};
    return vlibc::file::modify_section(szFile, edit) == vlibc::file::SectionWalk::kWritten ? 0 : -1;
}
