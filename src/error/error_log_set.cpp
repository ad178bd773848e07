#include <vexocore/error.h>

#include "internal/fork_safe.hpp"
#include "internal/target_open.hpp"
#include "internal/vlibc.hpp"
#include "internal/write_all.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Entries of rgszErrMsg: one per index a code can name, most of them empty.
constexpr int kMessages = 145;
} // namespace

extern "C" {

int vexoerrno = 0;
int errNum = kMessages;
int volerr = 0;
int gDiskErr = 0;
int gRaidErr = 0;

} // extern "C"

namespace {

constexpr char kNoName[] = "";

// The name of index i, or the shared empty string.
constexpr const char *name_at(int i) {
#define VLIBC_NAME_AT_(name, code)                                                                 \
    if (((code) >> 8) == i)                                                                        \
        return #name;
    VLIBC_ERROR_NAMES(VLIBC_NAME_AT_)
#undef VLIBC_NAME_AT_
    return kNoName;
}

} // namespace

#define R5(b) name_at(b), name_at(b + 1), name_at(b + 2), name_at(b + 3), name_at(b + 4)
#define R25(b) R5(b), R5(b + 5), R5(b + 10), R5(b + 15), R5(b + 20)
extern "C" const char *const rgszErrMsg[kMessages] = {R25(0),  R25(25), R25(50), R25(75), R25(100),
                                                      R5(125), R5(130), R5(135), R5(140)};
#undef R25
#undef R5

namespace {

// The record of the last failure beside vexoerrno.  Every store happens
// under the mutex, so that VLIBCErrGetRecord reads the fields of one failure;
// each field is also stored and loaded atomically, so that the readers of a
// single field need no lock and no thread ever reads a torn value.
vlibc::ForkSafeMutex g_mutex(vlibc::ForkRank::kError);
const char *g_szErrFile = nullptr;
int g_iErrLine = 0;
int g_iErrErrno = 0; // errno of the failure, for messages that say why

template <typename T> T load(T &field) {
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}

template <typename T> void store(T &field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

void set_state(int code, const char *file, int line, int err) {
    vlibc::ForkSafeLock hold(g_mutex);
    store(vexoerrno, code);
    store(g_szErrFile, file);
    store(g_iErrLine, line);
    store(g_iErrErrno, err);
}

} // namespace

namespace vlibc {

void err_set(int code, const char *source, int line) noexcept {
    set_state(code, source, line, errno);
}

} // namespace vlibc

int VLIBCErrGet(void) {
    return load(vexoerrno);
}

void VLIBCErrSet(int code) {
    VLIBCErrSetEx(code, nullptr, 0);
}

void VLIBCErrSetEx(int code, const char *szFile, int line) {
    set_state(code, szFile, line, 0);
}

int VLIBCErrGetRecord(VLIBCErrRecord *record) {
    vlibc::ForkSafeLock hold(g_mutex);
    const int code = load(vexoerrno);
    if (record)
        *record = {code, load(g_szErrFile), load(g_iErrLine), load(g_iErrErrno)};
    return code;
}

int VLIBCErrGetErrno(void) {
    return load(g_iErrErrno);
}

const char *VLIBCErrName(int code) {
    if ((code & 0xFF) == 0 && code >= 0 && (code >> 8) < errNum && *rgszErrMsg[code >> 8])
        return rgszErrMsg[code >> 8];
    switch (code) {
#define VLIBC_UNNAMED_CASE_(name, value)                                                           \
    case value:                                                                                    \
        return #name;
        VLIBC_ERROR_UNNAMED(VLIBC_UNNAMED_CASE_)
#undef VLIBC_UNNAMED_CASE_
    }
    return nullptr;
}

const char *VLIBCErrorGetFile(void) {
    return load(g_szErrFile);
}

int VLIBCErrorGetLine(void) {
    return load(g_iErrLine);
}

void VLIBCErrPrint(void) {
    int code = load(vexoerrno);
    if ((code & 0xFF) != 0 || code < 0 || (code >> 8) >= errNum)
        return;
    const char *name = rgszErrMsg[code >> 8];
    std::puts(name ? name : "");
}

// Log files live where their callers say, /tmp among them: they are opened
// by the target rules (no link followed in a world-writable directory, no
// FIFO or device written, a missing file linked into place whole).
void VLIBCErrLogInitial(const char *path) {
    vlibc::TargetDir dir;
    if (!path || !dir.open(path))
        return;
    for (int i = 0; i < 4; ++i) {
        vlibc::UniqueFd fd;
        struct stat st;
        switch (dir.open_target(vlibc::TargetAccess::kWrite, &fd, &st)) {
        case vlibc::TargetStatus::kOpened:
            if (::ftruncate(fd.get(), 0) == 0)
                ::fsync(fd.get());
            return;
        case vlibc::TargetStatus::kMissing:
            if (vlibc::create_target(dir, "", 0, 0666) != vlibc::TargetCreate::kExists)
                return;
            break;
        default:
            return;
        }
    }
}

int VLIBCErrLogSet(const char *path, const char *text) {
    if (!path || !text) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // One write of the whole line, so that lines of several writers never
    // interleave.
    const std::size_t len = std::strlen(text) + 1;
    vlibc::UniqueMalloc<char> line(static_cast<char *>(std::malloc(len)));
    if (!line) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::memcpy(line.get(), text, len - 1);
    line.get()[len - 1] = '\n';
    vlibc::TargetDir dir;
    if (!dir.open(path)) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    for (int i = 0; i < 4; ++i) {
        vlibc::UniqueFd fd;
        struct stat st;
        switch (dir.open_target(vlibc::TargetAccess::kAppend, &fd, &st)) {
        case vlibc::TargetStatus::kOpened:
            if (!vlibc::write_all(fd.get(), line.get(), len)) {
                VLIBC_ERR(ERR_WRITE_FAILED);
                return -1;
            }
            // The log is read after crashes: it must be on disk before we
            // return.
            ::fsync(fd.get());
            return 0;
        case vlibc::TargetStatus::kMissing:
            switch (vlibc::create_target(dir, line.get(), len, 0666)) {
            case vlibc::TargetCreate::kCreated:
            case vlibc::TargetCreate::kNotDurable:
                return 0;
            case vlibc::TargetCreate::kExists:
                continue;
            case vlibc::TargetCreate::kWriteFailed:
                VLIBC_ERR(ERR_WRITE_FAILED);
                return -1;
            case vlibc::TargetCreate::kCannotCreate:
                break;
            }
            break;
        default:
            break;
        }
        break;
    }
    VLIBC_ERR(ERR_OPEN_FAILED);
    return -1;
}

int VLIBCVolGetErr(void) {
    return load(volerr);
}

void VLIBCVolISetErr(int value) {
    store(volerr, value);
}

void VLIBCErrorBackTracePrint(void) {}
void VLIBCErrorBackTraceLog(void) {}
void VLIBCErrorBackTracePanic(void) {}
