#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>
#include <vexocore/file.h>
#include <vexocore/unicode.h>

#include <cstring>

namespace {

constexpr const char *kSmbConf = "/usr/vexo/etc/smb.conf";

// The client code pages of the file-sharing service that take two bytes for
// a character.
bool is_double_byte(const char *page) {
    for (const char *p : {"932", "936", "949", "950"})
        if (std::strcmp(page, p) == 0)
            return true;
    return false;
}

} // namespace

int VLIBCCodePageGet(int kind, int *out) {
    if (!out) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // Language names are short; a longer value is no language.
    char name[8];
    const char *key = kind == 4 ? "codepage_mediaservice" : "codepage";
    if (VLIBCFileGetKeyValue(vlibc::conf::kInfoFile, key, name, sizeof name, 0) <= 0)
        return -1;
    int page = VLIBCCodepageValueParse(kind, name);
    if (page < 0)
        return -1;
    *out = page;
    return 0;
}

int VLIBCBlVLIBIsDByte(void) {
    char page[1024];
    if (VLIBCFileGetKeyValue(kSmbConf, "client code page", page, sizeof page, 0) <= 0)
        return 0;
    return is_double_byte(page) ? 1 : 0;
}
