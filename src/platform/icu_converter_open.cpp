#include "platform/icu_shim.hpp"

#include <cstdlib>
#include <cstring>

namespace vlibc::platform {
namespace {

// The appliance's converter names and what stands for each here.  A null
// ICU name is a table generated at build time, opened from
// icu_converter_dir().  The unnumbered Windows names are the OEM code pages
// of their language; the names are ICU's canonical ones, since some aliases
// (windows-936, cp949, ...) pick other tables.
struct Resolved {
    const char *vexo;
    const char *icu;
};
constexpr Resolved kResolved[] = {
    {"vexo_win_english", "ibm-437_P100-1995"},
    {"vexo_win_greek", "ibm-737_P100-1997"},
    {"vexo_win_westeuro", "ibm-850_P100-1995"},
    {"vexo_win_latin2", "ibm-852_P100-1995"},
    {"vexo_win_turkish", "ibm-857_P100-1995"},
    {"vexo_win_icelandic", "ibm-861_P100-1995"},
    {"vexo_win_cyrillic", "ibm-866_P100-1995"},
    {"vexo_win_japanese", "ibm-943_P15A-2003"},
    {"vexo_win_chinsimp", "windows-936-2000"},
    {"vexo_win_korean", "windows-949-2000"},
    {"vexo_win_chintrad", "windows-950-2000"},
    {"vexo_win_easteuro_1250", "ibm-5346_P100-1998"},
    {"vexo_win_cyrillic_1251", "ibm-5347_P100-1998"},
    {"vexo_win_westeuro_1252", "ibm-5348_P100-1997"},
    {"vexo_win_greek_1253", "ibm-5349_P100-1998"},
    {"vexo_win_turkish_1254", "ibm-5350_P100-1998"},
    {"vexo_win_arabic_1256", "ibm-9448_X100-2005"},
    {"vexo_mac_eng_euro", "macos-0_2-10.2"},
    {"vexo_mac_greek", "macos-6_2-10.4"},
    {"vexo_mac_turkish", "macos-35-10.2"},
    {"vexo_mac_cyrillic", "macos-7_3-10.2"},
    {"vexo_mac_japanese", nullptr},
    {"vexo_mac_chinsimp", nullptr},
    {"vexo_mac_korean", nullptr},
    {"vexo_mac_chintrad", nullptr},
    {"vexo_mac_arabic", nullptr},
};

} // namespace

const char *icu_converter_dir() {
    // secure_getenv: a set-user-ID program must not be pointed at tables of
    // the caller's choosing.
    const char *dir = secure_getenv("VEXOCORE_CNV_DIR");
    return dir && *dir ? dir : VEXO_CNV_DIR;
}

UConverter *icu_open_converter(const char *name, UErrorCode *status) {
    if (std::strncmp(name, "vexo_", 5) == 0) {
        for (const Resolved &r : kResolved) {
            if (std::strcmp(r.vexo, name) != 0)
                continue;
            return r.icu ? ucnv_open(r.icu, status)
                         : ucnv_openPackage(icu_converter_dir(), name, status);
        }
    }
    return ucnv_open(name, status);
}

} // namespace vlibc::platform
