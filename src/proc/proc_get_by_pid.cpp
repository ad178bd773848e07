/*
 * Fills a ProcInfo from the status file of a process. Lines are matched by key in any order, and a
 * bit mask records which fields have been parsed. Only when all of them are present does the
 * caller receive the structure, which it then owns and releases with VLIBCProcFree.
 */
#include <vexocore/proc.h>

#include "internal/line_reader.hpp"
#include "internal/vlibc.hpp"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace {

// The status lines read, by key: kernels differ in which lines stand
// between them (Umask, Ngid, ...), so their positions are no guide.
enum Field { kName, kState, kPPid, kUid, kGid, kFields };
// Indexed by Field, as are the labels below: a new field needs an entry at the same place in the
// enum and in both arrays, and a case in parse().
constexpr const char *kKeys[kFields] = {"Name:", "State:", "PPid:", "Uid:", "Gid:"};
constexpr const char *kLabels[kFields] = {"Name", "State", "PPid", "Uid", "Gid"};

bool parse(Field f, const char *line, ProcInfo *info) {
    switch (f) {
    case kName:
        // At most 15 characters and a NUL are stored, so szName needs 16 bytes. The conversion
        // stops at white space: "my prog" is stored as "my".
        return std::sscanf(line, "Name:\t%15s", info->szName) == 1;
    case kState:
        return std::sscanf(line, "State:\t%c", &info->chState) == 1;
    case kPPid:
        return std::sscanf(line, "PPid:\t%d", &info->ppid) == 1;
    case kUid:
        // The real id comes first, then the effective one. Conversions with * are not counted, so
        // 2 is the full result.
        return std::sscanf(line, "Uid:\t%d\t%d\t%*d\t%*d", &info->uid, &info->euid) == 2;
    case kGid:
        return std::sscanf(line, "Gid:\t%d\t%d\t%*d\t%*d", &info->gid, &info->egid) == 2;
    case kFields:
        break;
    }
    return false;
}

} // namespace

int VLIBCProcGetByPid(int pid, ProcInfo **ppInfo) {
    if (pid <= 0 || !ppInfo) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // Zeroed memory, owned by the guard so that every early return frees it.
    vlibc::UniqueMalloc<ProcInfo> info(static_cast<ProcInfo *>(std::calloc(1, sizeof(ProcInfo))));
    if (!info) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    info->pid = pid;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/status", pid);
    vlibc::UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    vlibc::LineReader reader(fd.get());
    unsigned seen = 0;
    std::string_view line;
    // With five fields the full mask is (1 << 5) - 1 = 31. Reading stops as soon as it is reached,
    // so the rest of the file is not read.
    while (seen != (1u << kFields) - 1 && reader.next(&line)) {
        for (int f = 0; f < kFields; ++f) {
            // A field already taken is not parsed again, so the first line with a key counts.
            if (seen & (1u << f) || !line.starts_with(kKeys[f]))
                continue;
            // The view need not end in a NUL, which sscanf requires, so the line is copied.
            std::string text(vlibc::until_nul(line));
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            if (!parse(static_cast<Field>(f), text.c_str(), info.get())) {
                VLIBC_LOG(LOG_ERR, "Fail to parse %s from %s[0x%04X %s:%d]", kLabels[f],
                          text.c_str(), VLIBCErrGet(), VLIBCErrorGetFile(), VLIBCErrorGetLine());
                VLIBC_ERR(ERR_SYS_UNKNOWN);
                return -1;
            }
            seen |= 1u << f;
        }
    }
    // The file ended before all fields were found. *ppInfo is written only after this test, so a
    // failed call leaves it as it was.
    if (seen != (1u << kFields) - 1) {
        VLIBC_ERR(ERR_SYS_UNKNOWN);
        return -1;
    }
    *ppInfo = info.release();
    return 0;
}
