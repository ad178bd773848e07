#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"

#include <strings.h>
#include <syslog.h>

namespace {

// The languages of the code-page setting, searched in this order.  first:
// the language's Windows code page (125x or the CJK one); second: its
// other Windows code page.
struct Language {
    const char *name;
    int first;
    int second;
};
constexpr Language kLanguages[] = {
    {"utf8", 0, 0}, {"enu", 15, 2},  {"fre", 15, 4},  {"ger", 15, 4}, {"ita", 15, 4},
    {"spn", 15, 4}, {"cht", 12, 12}, {"chs", 10, 10}, {"jpn", 9, 9},  {"krn", 11, 11},
    {"ptb", 15, 4}, {"rus", 14, 8},  {"dan", 15, 4},  {"nor", 15, 4}, {"sve", 15, 4},
    {"nld", 15, 4}, {"plk", 13, 5},  {"ptg", 15, 4},  {"hun", 13, 5}, {"trk", 17, 6},
    {"csy", 13, 5}, {"ara", 18, 18},
};

// The Mac code page of Windows code page n.
constexpr int kMacOffset = 17;

} // namespace

int VLIBCCodepageValueParse(int kind, const char *name) {
    if (!name) {
        syslog(LOG_ERR, "%s:%d Bad parameter (%d).", VLIBC_SOURCE, __LINE__, kind);
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    for (const Language &lang : kLanguages) {
        if (strcasecmp(lang.name, name) != 0)
            continue;
        switch (kind) {
        case 1:
        case 4:
            return lang.first;
        case 2:
            return lang.second;
        case 3:
            return lang.first + kMacOffset;
        default:
            syslog(LOG_ERR, "%s:%d Bad parameter (%d).", VLIBC_SOURCE, __LINE__, kind);
            VLIBC_ERR(ERR_BAD_PARAMETERS);
            return -1;
        }
    }
    return -1;
}
