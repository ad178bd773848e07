/*
 * Builds a comma-separated list of the pids whose session belongs to one user or share. The status
 * program is asked for that name, and its lines are checked again field by field, since a line may
 * hold the name elsewhere. The text is cut to the buffer, and a pid that appears on several lines
 * is repeated.
 */
#include <vexocore/list.h>
#include <vexocore/proc.h>
#include <vexocore/string.h>

#include "internal/vlibc.hpp"
#include "proc/proc_conn_impl.hpp"

#include <cstdio>
#include <cstring>
#include <string>

int VLIBCGetConnPidOfSmb(const char *szName, int fByShare, char *szBuf, size_t cbBuf) {
    if (!szName || !szBuf || (fByShare != 0 && fByShare != 1)) {
        VLIBC_LOG_CALL(LOG_ERR, VLIBC_SOURCE, "Bad Parameter");
        return -1;
    }
    // The buffer is an empty string from here on, which is also the answer when the program cannot
    // be started or nothing matches.
    std::memset(szBuf, 0, cbBuf);
    vlibc::conn::StatusOutput out(fByShare ? "-S" : "-u", szName);
    if (!out.started())
        return 0;
    // Each pid is appended after the text so far, which the buffer holds
    // whole or cut: the same text as formatting "%s,%s" from the buffer
    // into itself, without reading and writing the same bytes in one call.
    std::size_t used = 0;
    bool first = true;
    std::string_view line;
    std::string text;
    while (out.next(&line)) {
        line = vlibc::until_nul(line);
        // A quick test that saves splitting lines without the name; the exact comparison follows
        // below.
        if (line.find(szName) == std::string_view::npos)
            continue;
        vlibc::conn::UniqueList guard(VLIBCSzListAlloc(1024));
        try {
            text.assign(line);
        } catch (...) {
            // Dropping the list lets the test below report both kinds of memory shortage.
            guard.reset();
        }
        if (!guard) {
            VLIBC_LOG_CALL(LOG_ERR, VLIBC_SOURCE, "memory allocation failed");
            return -1;
        }
        SzList *fields = guard.release();
        int n = VLIBCStrSep(text.c_str(), "\t", &fields);
        guard.reset(fields);
        if (n < 0) {
            VLIBC_LOG_CALL(LOG_ERR, VLIBC_SOURCE, "VLIBCStrSep failed");
            return -1;
        }
        const int field = fByShare ? 4 : 2;
        // A line too short to have the wanted field is skipped and does not fail the call.
        if (fields->nItem <= field)
            continue;
        std::string_view value = fields->pszItem[field];
        // The share is the last of five fields and so may carry the line's LF, which would spoil
        // the comparison.
        if (fByShare && !value.empty() && value.back() == '\n')
            value.remove_suffix(1);
        if (value != szName)
            continue;
        // snprintf returns the length it wanted, so used is capped at the last byte, the NUL. With
        // cbBuf 8, "1234" sets used to 4; ",5678" wants 5 where 4 are left, so used grows by 3 to
        // 7 and the text is "1234,56".
        if (cbBuf > used) {
            int w =
                std::snprintf(szBuf + used, cbBuf - used, first ? "%s" : ",%s", fields->pszItem[0]);
            if (w > 0)
                used += static_cast<std::size_t>(w) < cbBuf - used ? static_cast<std::size_t>(w)
                                                                   : cbBuf - used - 1;
        }
        first = false;
    }
    return 0;
}
