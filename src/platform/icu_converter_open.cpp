#include "platform/icu_shim.hpp"

#include "internal/vlibc.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace vlibc::platform {
namespace {

// The appliance's converter names and what stands for each here.  A null
// ICU name is a table generated at build time (cnv/), opened from the
// directories of icu_converter_dirs().  The unnumbered Windows names are the
// OEM code pages of their language; those and the Japanese one are
// generated from Microsoft's layout, which this host's ICU has only in IBM's
// variants.  The ICU names are ICU's canonical ones, since some aliases
// (windows-936, cp949, ...) pick other tables.
struct Resolved {
    const char *vexo;
    const char *icu;
};
constexpr Resolved kResolved[] = {
    {"vexo_win_english", nullptr},
    {"vexo_win_greek", nullptr},
    {"vexo_win_westeuro", nullptr},
    {"vexo_win_latin2", nullptr},
    {"vexo_win_turkish", nullptr},
    {"vexo_win_icelandic", nullptr},
    {"vexo_win_cyrillic", nullptr},
    {"vexo_win_japanese", nullptr},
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

const Resolved *resolve(const char *name) {
    if (std::strncmp(name, "vexo_", 5) == 0)
        for (const Resolved &r : kResolved)
            if (std::strcmp(r.vexo, name) == 0)
                return &r;
    return nullptr;
}

// True when dir holds the table file of name.
bool holds(const char *dir, const char *name) {
    char path[PATH_MAX];
    const int n = std::snprintf(path, sizeof path, "%s/%s.cnv", dir, name);
    return n > 0 && static_cast<std::size_t>(n) < sizeof path && ::access(path, F_OK) == 0;
}

// '?' is what Windows writes for a character that a code page lacks;
// ICU's own choice for some tables (0x1A, 0x7F, 0xFC 0xFC) would put control
// bytes into the file names converted for a client.
void substitute_question_mark(UConverter *cnv) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(cnv, "?", 1, &status);
}

} // namespace

int icu_converter_dirs(ConverterDirs *out) {
    out->count = 0;
    // secure_getenv: a set-user-ID program must not be pointed at tables of
    // the caller's choosing.
    const char *env = secure_getenv("VEXOCORE_CNV_DIR");
    if (env && *env) {
        std::snprintf(out->dir[out->count++], sizeof out->dir[0], "%s", env);
        return out->count;
    }
    std::snprintf(out->dir[out->count++], sizeof out->dir[0], "%s", VEXO_CNV_DIR);
    // An install into another prefix: the tables are installed in
    // vexocore/cnv beside the library's own file, which the loader found.
    // Only an absolute name is taken: a relative one would depend on the
    // working directory.
    Dl_info info;
    if (::dladdr(reinterpret_cast<void *>(&icu_converter_dirs), &info) && info.dli_fname &&
        info.dli_fname[0] == '/') {
        const char *slash = std::strrchr(info.dli_fname, '/');
        char beside[PATH_MAX];
        const int n = std::snprintf(beside, sizeof beside, "%.*s/vexocore/cnv",
                                    static_cast<int>(slash - info.dli_fname), info.dli_fname);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof beside &&
            std::strcmp(beside, out->dir[0]) != 0)
            std::memcpy(out->dir[out->count++], beside, static_cast<std::size_t>(n) + 1);
    }
    return out->count;
}

int icu_describe_table(const char *name, char *buf, std::size_t size) {
    const Resolved *r = resolve(name);
    if (!r || r->icu) {
        if (size)
            buf[0] = '\0';
        return 0;
    }
    ConverterDirs dirs;
    icu_converter_dirs(&dirs);
    // snprintf measures what does not fit, so the length is whole either way.
    std::size_t len = 0;
    auto add = [&](const char *a, const char *b) {
        const std::size_t at = len < size ? len : size;
        const int n = std::snprintf(buf ? buf + at : nullptr, size - at, "%s%s", a, b);
        len += n > 0 ? static_cast<std::size_t>(n) : 0;
    };
    add(name, ".cnv (looked for in ");
    for (int i = 0; i < dirs.count; ++i)
        add(i ? " and " : "", dirs.dir[i]);
    add(")", "");
    return len > INT_MAX ? INT_MAX : static_cast<int>(len);
}

UConverter *icu_open_converter(const char *name, UErrorCode *status) {
    const Resolved *r = resolve(name);
    UConverter *cnv = nullptr;
    if (r && !r->icu) {
        ConverterDirs dirs;
        icu_converter_dirs(&dirs);
        // The first directory that holds the file; the last one otherwise,
        // so that the status is ICU's for a missing file.
        int i = 0;
        while (i + 1 < dirs.count && !holds(dirs.dir[i], name))
            ++i;
        cnv = ucnv_openPackage(dirs.dir[i], name, status);
        if (!cnv) {
            char where[sizeof dirs.dir + 128];
            icu_describe_table(name, where, sizeof where);
            VLIBC_LOG(LOG_ERR, "cannot open converter table %s: %s", where, u_errorName(*status));
        }
    } else {
        cnv = ucnv_open(r ? r->icu : name, status);
    }
    // The Unicode converters never lack a character.
    if (cnv && r)
        substitute_question_mark(cnv);
    return cnv;
}

} // namespace vlibc::platform
