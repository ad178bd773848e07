#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "platform/platform_proc_scan.hpp"
#include "proc/proc_impl.hpp"

#include <regex.h>

namespace {

struct Find {
    regex_t re;
    bool whole = false; // the match must span the whole text
    int uid = -1;
    const vlibc::proc::NeverSignalled *never = nullptr;
    int *pids = nullptr;
    int capacity = 0;
    int count = 0;
};

bool matches(const Find &f, std::string_view text) {
    regmatch_t m{};
    if (::regexec(&f.re, text.data(), 1, &m, 0) != 0)
        return false;
    // POSIX takes the leftmost longest match: when one spans the text, it is that one.
    return !f.whole || (m.rm_so == 0 && static_cast<std::size_t>(m.rm_eo) == text.size());
}

bool take(void *ctx, const vlibc::platform::ProcLine &p) {
    auto *f = static_cast<Find *>(ctx);
    if (p.kernel_thread && f->never)
        return true;
    if (!matches(*f, p.text))
        return true;
    if (f->never && f->never->covers(p.pid, p.text))
        return true;
    if (f->uid >= 0) {
        vlibc::platform::ProcStatus st{};
        if (!vlibc::platform::read_proc_status(p.pid, &st) || st.euid != static_cast<uid_t>(f->uid))
            return true;
    }
    if (f->count < f->capacity)
        f->pids[f->count] = p.pid;
    ++f->count;
    return true;
}

} // namespace

int VLIBCProcFind(const char *szPattern, int iFlags, int iUid, int *pids, int nCapacity) {
    if (!szPattern || (!pids && nCapacity > 0)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    Find f;
    if (::regcomp(&f.re, szPattern, 0) != 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const bool signallable = iFlags & PROC_FIND_SIGNALLABLE;
    if (signallable && vlibc::proc::matches_everything(f.re)) {
        ::regfree(&f.re);
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    f.whole = iFlags & PROC_FIND_NAME;
    const vlibc::proc::NeverSignalled never(iFlags & PROC_FIND_NOT_ANCESTORS, f.whole);
    f.uid = iUid;
    f.never = signallable ? &never : nullptr;
    f.pids = pids;
    f.capacity = nCapacity > 0 ? nCapacity : 0;
    using vlibc::platform::ScanText;
    int r = vlibc::platform::scan_processes(&take, &f,
                                            f.whole ? ScanText::kName : ScanText::kCommandLine);
    ::regfree(&f.re);
    if (r != 0) {
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
    return f.count;
}
