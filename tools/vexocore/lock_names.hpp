// Named locks on the command line: lock files are named as in "/tmp/lock/"
// less the "lock_" prefix ("vexoinfo", "pw"), or with it.
#pragma once

#include <cstdint>
#include <optional>

namespace vexocli {

// The lock bit of a lock name, or nullopt for a name the table lacks.
std::optional<uint32_t> lock_bit(const char *name);

// Parses a --timeout value: whole seconds, 0 or more.
std::optional<int> parse_timeout(const char *text);

// The --lock and --timeout options that the file commands share.
struct LockOptions {
    uint32_t bits = 0;
    int timeout = -1; // -1: wait as long as it takes

    // The option handler of parse_args for --lock NAME and --timeout S:
    // kOptionTaken, kNotAnOption, or the exit status of a bad value.
    int option(int argc, char **argv, int &i);

    // Takes the locks exclusively (nothing to do without --lock); prints the
    // failure and returns false when they cannot be had.
    bool take() const;
    void release() const;
};

} // namespace vexocli
