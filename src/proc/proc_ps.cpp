/*
 * Finds processes whose line matches a pattern and reports their pids. The compiled expression,
 * the caller's array and the running count travel through the scan in one Search, which take()
 * updates for each line it is handed. Lines that hold a grep for the same pattern are passed over.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "platform/platform_proc_scan.hpp"

#include <regex.h>
#include <string>

namespace {

struct Search {
    regex_t re;
    std::string filter, quoted_filter; // "grep PATTERN", "grep 'PATTERN'"
    int *pids;
    int capacity;
    int count = 0;
};

bool take(void *ctx, const vlibc::platform::ProcLine &p) {
    std::string_view line = p.line;
    auto *s = static_cast<Search *>(ctx);
    if (regexec(&s->re, line.data(), 0, nullptr, 0) != 0)
        return true;
    if (line.find(s->filter) != line.npos || line.find(s->quoted_filter) != line.npos)
        return true;
    if (s->count < s->capacity)
        s->pids[s->count] = p.pid;
    // Counts matches beyond the capacity too: with room for 2 and 5 matches, two pids are stored
    // and 5 is returned.
    ++s->count;
    return true;
}

} // namespace

int VLIBCPs(const char *szPattern, int *pids, int nCapacity) {
    if (!szPattern || (!pids && nCapacity > 0)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    Search s;
    // A basic regular expression, as grep takes it; no shell ever sees it.
    if (regcomp(&s.re, szPattern, REG_NOSUB) != 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    s.filter = std::string("grep ") + szPattern;
    s.quoted_filter = std::string("grep '") + szPattern + "'";
    s.pids = pids;
    s.capacity = nCapacity > 0 ? nCapacity : 0;
    int r = vlibc::platform::scan_processes(&take, &s);
    regfree(&s.re);
    if (r != 0) {
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
    return s.count;
}
