/*
 * Sets one key of a section by passing a SectionKeyCopier to safe_replace, which feeds it the file
 * and reports whether a new copy took its place.
 */
#include "file/file_section_key_edit.hpp"

#include <vexocore/file.h>

namespace {

// A missing file is created, as by VLIBCFileAddSection.
constexpr vlibc::ReplacePolicy kPolicy{.source = VLIBC_SOURCE,
                                       .read_error = ERR_READ_FAILED,
                                       .remove_temp_after_failed_commit = false,
                                       .create_mode = 0666};

} // namespace

int VLIBCFileSetSectionKey(const char *szFile, const char *szSection, const char *szKey,
                           const char *szValue) {
    // The null tests come first because section_key_refused builds string views from the key and
    // section.
    if (!szFile || !szSection || !szKey || !szValue ||
        vlibc::file::section_key_refused(szSection, szKey, szValue)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // With a non-null value, "k = 1" set to 2 becomes "k = 2".
    vlibc::file::SectionKeyCopier copier(szSection, szKey, szValue);
    switch (vlibc::safe_replace(szFile, kPolicy, copier)) {
    case vlibc::ReplaceResult::kReplaced:
    case vlibc::ReplaceResult::kAbandoned: // the line holds that value already
        return 1;
    default:
        return -1;
    }
}
