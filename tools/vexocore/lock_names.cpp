/*
 * Turns --lock and --timeout into a bit mask and a number of seconds for the library's file lock.
 * option() gathers repeated locks into one mask, take() requests the whole mask in one call, and
 * release() gives the same mask back, so it belongs after a take() that succeeded.
 */
#include "lock_names.hpp"

#include "command.hpp"

#include <vexocore/file.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/file.h>

namespace vexocli {

std::optional<uint32_t> lock_bit(const char *name) {
    if (!std::strncmp(name, "lock_", 5))
        name += 5;
    for (const LockEntry *row = rgslckList; row->iLockBit; ++row) {
        // Relies on each table path having a slash followed by "lock_": "/tmp/lock/lock_pw" gives
        // "pw".
        const char *base = std::strrchr(row->szPath, '/') + 1 + 5; // past "lock_"
        if (!std::strcmp(base, name))
            return row->iLockBit;
    }
    return std::nullopt;
}

std::optional<int> parse_timeout(const char *text) {
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // Empty text, trailing characters as in "5s", overflow of long and negative numbers are all
    // refused. The upper bound keeps a hundredfold of the result within int.
    if (!*text || *end || errno || v < 0 || v > INT_MAX / 100)
        return std::nullopt;
    return static_cast<int>(v);
}

int LockOptions::option(int argc, char **argv, int &i) {
    const char *opt = argv[i];
    bool is_lock = !std::strcmp(opt, "--lock"), is_timeout = !std::strcmp(opt, "--timeout");
    if (!is_lock && !is_timeout)
        return kNotAnOption;
    if (i + 1 >= argc)
        return usage_error(std::string(opt) + " needs a value");
    // i is the caller's index, so advancing it makes the parser resume after the value.
    const char *value = argv[++i];
    if (is_lock) {
        std::optional<uint32_t> bit = lock_bit(value);
        if (!bit)
            return usage_error(std::string("unknown lock '") + value + "'");
        bits |= *bit;
    } else {
        std::optional<int> t = parse_timeout(value);
        if (!t)
            return usage_error(std::string("bad timeout '") + value + "'");
        timeout = *t;
    }
    return kOptionTaken;
}

bool LockOptions::take() const {
    if (!bits)
        return true;
    // Without a time limit flock itself waits; with one, not-blocking
    // attempts are retried until it runs out.
    int word = static_cast<int>(bits) | (timeout < 0 ? LOCK_EX : LOCK_EX | LOCK_NB);
    if (VLIBCFileLock(word, timeout < 0 ? 0 : timeout) == 0)
        return true;
    fail("lock");
    return false;
}

void LockOptions::release() const {
    if (bits)
        VLIBCFileUnlock(static_cast<int>(bits));
}

} // namespace vexocli
