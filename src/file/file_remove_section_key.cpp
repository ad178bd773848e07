/*
 * Edits one section's key through safe_replace, with a null third argument to the copier.
 */
#include "file/file_section_key_edit.hpp"

#include <vexocore/file.h>

namespace {

constexpr vlibc::ReplacePolicy kPolicy{VLIBC_SOURCE, ERR_READ_FAILED, false};

} // namespace

int VLIBCFileRemoveSectionKey(const char *szFile, const char *szSection, const char *szKey) {
    if (!szFile || !szSection || !szKey ||
        vlibc::file::section_key_refused(szSection, szKey, nullptr)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::file::SectionKeyCopier copier(szSection, szKey, nullptr);
    // The count is fixed: 1 once replaced, 0 if the copier abandons, -1 for a missing file or
    // failure.
    return vlibc::edit_result(vlibc::safe_replace(szFile, kPolicy, copier), 1, VLIBC_SOURCE);
}
