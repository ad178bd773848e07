#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_registry_impl.hpp"

#include <algorithm>
#include <unistd.h>

namespace {

using vlibc::proc::RegistrySession;

struct Conflicts {
    int hard[vlibc::proc::kRegistrySlots];
    int soft[vlibc::proc::kRegistrySlots];
    int nHard = 0, nSoft = 0;
};

// Drops the dead entries and sorts the live ones that stand in the way of a
// new operation of group bit `bit`.  Returns the number of live entries.
int scan(RegistrySession &s, uint32_t bit, Conflicts *c) {
    c->nHard = c->nSoft = 0;
    vlibc::proc::Registry *reg = s.get();
    int i = 0;
    while (i < s.count()) {
        if (!vlibc::proc::registry_pid_alive(reg->entries[i].pid)) {
            s.remove(i);
            continue;
        }
        int id = reg->entries[i].opId;
        // An id outside the table, from a damaged segment, is of group 0.
        int group = id >= 0 && id < 40 ? grgIDMap[id].iGroup : 0;
        if (grgBOPack[group].hardMask & bit)
            c->hard[c->nHard++] = id;
        else if (grgBOPack[group].softMask & bit)
            c->soft[c->nSoft++] = id;
        ++i;
    }
    return s.count();
}

enum Attempt { kDone, kBlocked, kTimedOut, kFailed };

// One scan under the lock: admits the operation (*result 0, or -1 when the
// registry is full) or leaves the conflicts in *c.
Attempt attempt(int id, int options, int *budget, Conflicts *c, int *result) {
    RegistrySession s(budget, true);
    switch (s.status()) {
    case RegistrySession::kOpen:
        break;
    case RegistrySession::kLockTimedOut:
        return kTimedOut;
    case RegistrySession::kLockFailed:
        return kFailed; // the lock's code stands
    case RegistrySession::kNoSegment:
    case RegistrySession::kSegmentFailed:
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, "proc_operation_register");
        return kFailed;
    }
    int live = scan(s, grgBOPack[grgIDMap[id].iGroup].groupBit, c);
    if (c->nHard || (c->nSoft && !(options & OP_REG_IGNORE_SOFT)))
        return kBlocked;
    if (live == vlibc::proc::kRegistrySlots) {
        VLIBC_ERR_AS(ERR_NOT_ENOUGH_SPACE, "proc_operation_register");
        *result = -1;
    } else {
        if (!(options & OP_REG_CHECK_ONLY)) {
            s.get()->entries[live] = {id, static_cast<int32_t>(::getpid())};
            s.get()->nEntries = live + 1;
        }
        *result = 0;
    }
    return kDone;
}

} // namespace

int VLIBCOperationRegister(int iOpId, int iOptions, int *pConflicts, int *pnCount, int iBudgetMs) {
    int capacity = pnCount ? *pnCount : 0;
    if (pnCount)
        *pnCount = 0;
    if (static_cast<unsigned>(iOpId) > 39 || !pConflicts || !pnCount || iBudgetMs < 0 ||
        capacity < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    Conflicts c;
    bool scanned = false;
    int budget = iBudgetMs;
    for (;;) {
        int result = -1;
        Attempt a = attempt(iOpId, iOptions, &budget, &c, &result);
        if (a == kDone)
            return result;
        if (a == kFailed)
            return -1;
        if (a == kTimedOut) {
            if (scanned)
                break;
            VLIBC_ERR(ERR_TIMER_EXPIRED);
            return -1;
        }
        scanned = true;
        // The lock is not held during the pause.
        ::usleep(200000);
        budget -= 200;
        if (budget < 0)
            break;
    }
    const int *list = c.nHard ? c.hard : c.soft;
    int n = c.nHard ? c.nHard : c.nSoft;
    std::copy_n(list, std::min(n, capacity), pConflicts);
    *pnCount = n;
    return c.nHard ? 1 : 2;
}
