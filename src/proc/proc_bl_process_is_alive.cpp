#include <vexocore/proc.h>

#include "platform/platform_proc_scan.hpp"

#include <regex.h>

namespace {

struct First {
    regex_t re;
    const char *name;
    int found = 0;
};

bool look(void *ctx, const vlibc::platform::ProcLine &p) {
    std::string_view line = p.line;
    auto *f = static_cast<First *>(ctx);
    if (regexec(&f->re, line.data(), 0, nullptr, 0) != 0 || line.find("grep") != line.npos)
        return true;
    // The first such line decides, as the first line of a filtered listing.
    f->found = line.find(f->name) != line.npos;
    return false;
}

} // namespace

int VLIBCBlProcessIsAlive(const char *szName) {
    if (!szName)
        return 0;
    First f;
    if (regcomp(&f.re, szName, REG_NOSUB) != 0)
        return 0;
    f.name = szName;
    int r = vlibc::platform::scan_processes(&look, &f);
    regfree(&f.re);
    return r == 0 ? f.found : 0;
}
