// Named locks on the command line.  A lock is named as its file in
// "/tmp/lock/" less the "lock_" prefix ("vexoinfo", "pw"), or with it.
//
// Nesting: "vexocore lock" hands the locks it holds to its program (their
// descriptors stay open across exec) and names them in the environment
// variable VEXOCORE_LOCKS ("vexoinfo:3:ex pw:4:sh").  A vexocore started
// below it treats such a lock as its own, already held, only when that
// descriptor is open in it and is the lock file itself (same device and
// inode): a descendant that closed the descriptors, or a copy of the
// variable elsewhere, takes the lock as anyone does.
#pragma once

#include "command.hpp"

#include <vexocore/file.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vexocli {

inline constexpr char kLocksEnv[] = "VEXOCORE_LOCKS";

// A number of seconds as the library counts them: whole, a fraction rounded
// up; nullopt for text that is not a number of seconds.
std::optional<int> parse_seconds(const char *text);

// The lock bit of a lock name, or nullopt for a name the table lacks.
std::optional<uint32_t> lock_bit(const char *name);
// The short name of a row ("vexoinfo").
const char *lock_name(const LockEntry &row);

// Puts the locks named in VEXOCORE_LOCKS that this process really inherited
// into the library's lock table, held with one count that is never given
// back, so that neither this tool nor the library functions it calls wait
// for a lock that the calling "vexocore lock" holds, and nothing here ever
// unlocks it.  Called once before any command runs.
void adopt_inherited_locks();

class LockRequest {
  public:
    // Reads --lock (or names), --wait, --shared and --nonblock of call.
    // Returns -1, or the exit status of a bad value.
    int read(const Call &call, const std::vector<const char *> &names);
    bool empty() const { return bits_ == 0; }

    // Takes the locks.  Returns kExitOk; kExitNo when a lock is held
    // elsewhere ("vexocore: lock NAME: held by another process"); or the
    // call's failure status.
    int take(const Call &call);
    void release() const;

    // Leaves the descriptors of the locks taken open across exec and names
    // every held lock in VEXOCORE_LOCKS, for the program about to run.
    bool pass_on() const;

  private:
    uint32_t bits_ = 0;
    bool shared_ = false, nonblock_ = false;
    int wait_ = -1; // seconds; -1 waits as long as it takes
    bool taken_ = false;
};

} // namespace vexocli
