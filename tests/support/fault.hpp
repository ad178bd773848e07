// Injected failures of the system and library calls the library makes.
//
// The test program defines the calls of the table below itself; the
// library's calls bind to those definitions through the dynamic linker, so
// the shipped library is tested as it is, from outside.  Each definition
// counts its calls and hands them on to the real one (the next definition in
// line, found with dlsym(RTLD_NEXT)) unless an Inject makes it fail.
//
// Link the test with vexo_fault (and vexo_fault_icu for ucol_open).
#pragma once

#include <cerrno>
#include <cstddef>

struct termios;

namespace vexotest {

// The calls a test can make fail.  Allocation is every malloc, calloc and
// realloc; Realloc is realloc alone (a realloc counts for both).  Open is
// the library's open and openat (not those inside stdio's fopen).  Fork,
// PosixSpawn, Semop, Shmget and Dbopen have their names here but no
// definition yet: the first test that fails them adds it to fault.cpp.
enum class Call {
    Allocation,
    Realloc,
    Open,
    Read,
    Write,
    Fsync,
    Fchown,
    Fchmod,
    Rename,
    Tcsetattr,
    UcolOpen,
    Fork,
    PosixSpawn,
    Semop,
    Shmget,
    Dbopen,
};

// The call's name as a test reports it ("allocation", "fsync").
const char *call_name(Call call);

// How many times the call was made since the program started.
int calls(Call call);

enum class Repeat {
    Once,   // only the nth call fails
    FromNth // the nth call and every later one fail
};

// While it lives, the nth call of call counted from its construction (1 for
// the next one) fails with errno err; Repeat::FromNth with nth 1 fails every
// call.  Only the calls of the thread that made it count and fail, so that a
// test's helper threads (the reader of capture_syslog, say) do not move the
// Nth call.  One Inject per call at a time.
class Inject {
  public:
    Inject(Call call, int nth, Repeat repeat = Repeat::Once, int err = EIO);
    ~Inject();
    Inject(const Inject &) = delete;
    Inject &operator=(const Inject &) = delete;
    // How many calls it has failed.
    int failures() const;
    bool fired() const { return failures() > 0; }

  private:
    Call call_;
};

// The Nth allocation (malloc, calloc or realloc) from now fails once with
// ENOMEM.
class FailAlloc : public Inject {
  public:
    explicit FailAlloc(int nth) : Inject(Call::Allocation, nth, Repeat::Once, ENOMEM) {}
};

// While it lives, no read returns more than cap bytes, as the reads of a file
// system that serves a file piece by piece do (a network or user-space file
// system): a short read is not the end of a file.
class ShortReads {
  public:
    explicit ShortReads(std::size_t cap);
    ~ShortReads();
    ShortReads(const ShortReads &) = delete;
    ShortReads &operator=(const ShortReads &) = delete;
};

// Sees every tcsetattr request before it is made (null: none).  A terminal
// driver may alter what it is given, so only the request shows what was
// asked of it.
using TcsetattrWatch = void (*)(int fd, int action, const struct termios *tio);
void watch_tcsetattr(TcsetattrWatch watch);

namespace detail {
// Counts a call of the table and says whether it is to fail (errno then
// set); for the definitions of the calls only.
bool fail_now(Call call);
} // namespace detail

} // namespace vexotest
