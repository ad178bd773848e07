/*
 * Delegates to VLIBCIFileModifySection, every argument after the section null or zero.
 */
#include <vexocore/file.h>

int VLIBCFileRemoveSection(const char *szFile, const char *szSection) {
    return VLIBCIFileModifySection(szFile, szSection, nullptr, nullptr, 0, nullptr);
}
