/*
 * Collects the pids of the sessions whose user or share is among the given names. The status
 * program runs without options, its lines are split at the TABs, and the pid of each matching line
 * becomes a key of a hash. The keys are finally listed into the caller's list.
 */
#include <vexocore/hash.h>
#include <vexocore/list.h>
#include <vexocore/proc.h>
#include <vexocore/string.h>

#include "internal/vlibc.hpp"
#include "proc/proc_conn_impl.hpp"

#include <memory>
#include <string>

namespace {

struct HashFree {
    void operator()(SzHash *h) const noexcept { VLIBCSzHashFree(h); }
};

} // namespace

int VLIBCGetAllConnPidOfSmb(const SzHash *pNames, int fByShare, SzList **ppList) {
    if (!pNames || !ppList || (fByShare != 0 && fByShare != 1)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // One list serves all lines and is emptied before each split, so the field indexes below start
    // from 0 every time.
    vlibc::conn::UniqueList work(VLIBCSzListAlloc(1024));
    std::unique_ptr<SzHash, HashFree> pids(VLIBCSzHashAlloc(1024));
    if (!work || !pids) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    vlibc::conn::StatusOutput out(nullptr, nullptr);
    if (!out.started())
        return -1;
    std::string_view line;
    std::string text;
    while (out.next(&line)) {
        // Only the LF goes: the last line of the output may lack one.
        line = vlibc::until_nul(line);
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        try {
            text.assign(line);
        } catch (...) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        VLIBCSzListRemoveAll(work.get());
        SzList *fields = work.release();
        int n = VLIBCStrSep(text.c_str(), "\t", &fields);
        work.reset(fields);
        // A line without exactly five fields fails the whole call, and the caller's list is left
        // untouched. The destructors free the list and hash and reap the program.
        if (n != 5) {
            VLIBC_LOG(LOG_ERR, "VLIBCStrSep failed. szBuf=[%s]", text.c_str());
            return -1;
        }
        // Field 4 is compared for shares and field 2 for users; field 0 is the pid.
        const char *name = fields->pszItem[fByShare ? 4 : 2];
        if (!VLIBCSzHashGetValue(pNames, name))
            continue;
        SzHash *h = pids.release();
        // As a key, a pid seen on several lines is kept once; the value is not used. The call may
        // replace the hash, hence the release before it and the reset after it.
        int rc = VLIBCSzHashSetValue(&h, fields->pszItem[0], "");
        pids.reset(h);
        if (rc < 0) {
            VLIBC_LOG(LOG_ERR, "VLIBCSzHashSetValue failed.");
            return -1;
        }
    }
    return VLIBCSzHashEnumKey(pids.get(), ppList) < 0 ? -1 : 0;
}
