// Arbitrary bytes as a key-value file: VLIBCFileGetKeyValue must give what
// the plain line-by-line reading gives, with VLIBCILineKeyMatch as the key
// test of every line and the value cut with VLIBCStrTokIndex and trimmed
// with VLIBCStrTrimSpace: the same result, error code and buffer bytes, for
// both scan modes and for a large buffer, a buffer one byte short and the
// size query.
//
// Input: one byte that selects a padding line (so that the lines fall
// across the ends of the reader's blocks), the key up to the first LF, then
// the file.  The keys of the file's first lines are tried as well, so that
// most inputs hold key lines.
#include "fuzz_file.hpp"
#include "fuzz_target.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/string.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void disagree(const char *what, const std::string &key, int flags, int size) {
    std::fprintf(stderr, "kv_read: %s differs for key '%s', flags %d, buffer size %d\n", what,
                 key.c_str(), flags, size);
    std::abort();
}

using fuzzfile::lines_of;

// A line as the C string that a getline reader works on.
std::vector<char> c_line(const std::string &line) {
    std::vector<char> s(line.begin(), line.end());
    s.push_back('\0');
    return s;
}

struct Outcome {
    int result;
    int code;
};

// The reading that VLIBCFileGetKeyValue stands for, step by step.
Outcome model(const std::vector<std::string> &lines, const char *key, char *value, int size,
              int flags) {
    int result = 0;
    for (const std::string &line : lines) {
        std::vector<char> copy = c_line(line);
        if (!VLIBCILineKeyMatch(copy.data(), key))
            continue;
        std::vector<char> as_read = c_line(line);
        char *cursor = as_read.data();
        VLIBCStrTokIndex(&cursor, "=");
        if (char *v = VLIBCStrTokIndex(&cursor, "\n")) {
            VLIBCStrTrimSpace(v, nullptr);
            result = static_cast<int>(std::strlen(v)) + 1;
            if (value && result <= size)
                std::memcpy(value, v, result);
        }
        if (!(flags & 1))
            break;
    }
    if (value && result > size)
        return {-1, ERR_NOT_ENOUGH_MEMORY};
    if (result == 0)
        return {0, ERR_KEY_NOT_FOUND};
    return {result, 0};
}

// The file lives in a memory file, reopened by path for every read.
const std::string &file_path() {
    static const std::string path = [] {
        int fd = memfd_create("kv_read", MFD_CLOEXEC);
        if (fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void store(const std::string &bytes) {
    int fd = std::atoi(file_path().c_str() + std::strlen("/proc/self/fd/"));
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::perror("memfd write");
        std::abort();
    }
}

void compare(const std::vector<std::string> &lines, const std::string &key) {
    constexpr int kBig = 256;
    for (int flags : {0, 1}) {
        Outcome probe = model(lines, key.c_str(), nullptr, 0, flags);
        for (int size : {kBig, probe.result - 1, 0}) {
            if (size < 0 || size > kBig)
                continue;
            char want[kBig], got[kBig];
            std::memset(want, '#', sizeof want);
            std::memset(got, '#', sizeof got);
            char *buf_want = size ? want : nullptr, *buf_got = size ? got : nullptr;
            Outcome w = model(lines, key.c_str(), buf_want, size, flags);
            VLIBCErrSet(0);
            int r = VLIBCFileGetKeyValue(file_path().c_str(), key.c_str(), buf_got, size, flags);
            if (r != w.result)
                disagree("the result", key, flags, size);
            if (VLIBCErrGet() != w.code)
                disagree("the error code", key, flags, size);
            if (std::memcmp(want, got, sizeof want) != 0)
                disagree("the buffer", key, flags, size);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::string file;
    if (data[0] & 0x80)
        file = std::string(16320 + (data[0] & 0x7F), 'x') + "\n";
    std::size_t lf = rest.find('\n');
    std::string key = rest.substr(0, lf);
    key.resize(std::strlen(key.c_str()));
    if (lf != std::string::npos)
        file += rest.substr(lf + 1);
    store(file);
    std::vector<std::string> lines = lines_of(file);
    compare(lines, key);
    // The keys of the first lines, as the key test sees them.
    for (std::size_t i = 0; i < lines.size() && i < 4; ++i) {
        std::vector<char> line = c_line(lines[i]);
        char *cursor = line.data();
        if (char *piece = VLIBCStrTokIndex(&cursor, "=")) {
            VLIBCStrTrimSpace(piece, nullptr);
            compare(lines, piece);
        }
    }
    return 0;
}
