// Private helpers of the database family: the scrambler's machine and key,
// and the errno mapping that every record operation shares.
#pragma once

#include <vexocore/bdb.h>

#include "bdb/bdb_engine.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vlibc::bdb {

// The scrambler's settings: a pass phrase (crypt uses its first 8
// characters), a 2-character salt from ./0-9A-Za-z, a seed, the generator's
// multiplier and its modulus (1 to 65535).
struct ScramblerKey {
    std::string passphrase;
    std::string salt;
    std::int32_t seed;
    std::int32_t multiplier;
    std::int32_t modulus;
};

// The built-in key (the VEXO_BDB_* build options).
ScramblerKey default_key();

// Applies the lines "name=value" of an override file's text to key.  False
// (key then unspecified) for an unknown name, a malformed number, a bad salt
// or modulus; '#' lines and blank lines are ignored.
bool parse_key_file(const std::string &text, ScramblerKey &key);

// The key to use: the override file when it exists and is trustworthy (a
// regular file owned by root, writable by nobody else, well formed), else
// the built-in key.  Logs why a present file was ignored, never a value.
ScramblerKey load_key(const char *path);

// The one-rotor machine with its reflector.
struct Machine {
    unsigned char R[256];
    unsigned char Rinv[256];
    unsigned char F[256];
    // The three steps composed, one table for each value of high (64 KiB):
    // T[high][x] = Rinv[(F[(R[x] + high) mod 256] - high) mod 256].
    unsigned char T[256][256];
    bool ok; // false when crypt could not derive the key text
};

// Builds the machine for key (steps of the derivation, 256 of them), on
// the heap: it is too large for a small thread stack.  Null when out of
// memory.
std::unique_ptr<Machine> build_machine(const ScramblerKey &key);

// The process's machine, built on first use from load_key(kKeyFile).
const Machine &machine();

// Scrambles n bytes of in into out (the machine is its own inverse).
void transform(const Machine &m, const unsigned char *in, unsigned char *out,
               std::size_t n) noexcept;

// VLIBCBdbOpen and VLIBCBdbOpenKeep: the handle, or null with the error
// state set for source.
BdbHandle *open_handle(const char *path, int flags, int duplicates, bool remove_invalid,
                       const char *source);

// The code of a failed record operation by errno: EIO, EINTR and, when
// with_space, ENOSPC have their own; any other gets fallback.
int errno_code(int err, bool with_space, int fallback) noexcept;

// The code of a failed open by errno (not a malformed file).
int open_errno_code(int err) noexcept;

} // namespace vlibc::bdb

namespace vlibc::bdb {

// The marker keys.  The configuration marker is stored without its NUL, the
// deprecation marker with it.
inline constexpr char kSyncTimeKey[] = "#VEXO@SYNC@TIME";
inline constexpr std::size_t kSyncTimeKeyLength = 15;
inline constexpr char kDeprecatedKey[] = "#VEXO@DEPRECATED";
inline constexpr std::size_t kDeprecatedKeyLength = 17;
// A file's marker is "#VEXO@SYNC@TIME@" and its path, with the NUL, in a
// key of at most this many bytes.
inline constexpr char kFileSyncPrefix[] = "#VEXO@SYNC@TIME@";
inline constexpr std::size_t kFileKeyMax = 256;

// The int at the start of a marker's value (machine byte order).
int value_int(const void *value) noexcept;

// The int at the start of the value of the marker key (length bytes) in
// *out.  False when the read fails (its code set), or with ERR_READ_FAILED
// reported for source when the value is shorter than an int.
bool marker_int(BdbHandle *handle, const char *key, std::size_t length, int *out,
                const char *source) noexcept;

} // namespace vlibc::bdb
