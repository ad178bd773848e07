#include "support/fault.hpp"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vexotest {

namespace {

// One row of the table.  Constant-initialised, so that it serves the
// allocations made before any constructor has run; its counters are plain
// ints updated with atomic built-ins (see fail_now).
struct Slot {
    int total = 0;
    bool armed = false;
    int seen = 0;
    int failures = 0;
    int nth = 0;
    Repeat repeat = Repeat::Once;
    int err = 0;
    pthread_t owner{}; // the thread whose calls count
};

constexpr const char *kNames[] = {
    "allocation", "realloc",   "open",      "read", "write",       "fsync", "fchown", "fchmod",
    "rename",     "tcsetattr", "ucol_open", "fork", "posix_spawn", "semop", "shmget", "dbopen",
};
constexpr std::size_t kCalls = std::size(kNames);
static_assert(kCalls == static_cast<std::size_t>(Call::Dbopen) + 1, "a name for every call");

Slot g_slots[kCalls];
std::atomic<std::size_t> g_read_cap{0};
std::atomic<TcsetattrWatch> g_tcsetattr_watch{nullptr};

Slot &slot(Call call) {
    return g_slots[static_cast<std::size_t>(call)];
}

// The next definition of name after this program's: the C library's, or a
// sanitizer's that wraps it.
// The mode argument of an open, passed only with O_CREAT or O_TMPFILE
// (whose bits include O_DIRECTORY's).
mode_t mode_arg(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
}

template <typename F> F next_definition(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The sanitizer's own start-up allocates before its shadow memory exists, so
// the allocation path must not be instrumented (ThreadSanitizer's function
// entry hooks included).
#if defined(__clang__)
#define VEXO_UNINSTRUMENTED __attribute__((disable_sanitizer_instrumentation))
#else
#define VEXO_UNINSTRUMENTED __attribute__((no_sanitize_address))
#endif

namespace detail {
// It touches the table only through the atomic built-ins, which are
// expanded here, and calls nothing.
VEXO_UNINSTRUMENTED bool fail_now(Call call) {
    Slot &s = g_slots[static_cast<std::size_t>(call)];
    __atomic_fetch_add(&s.total, 1, __ATOMIC_RELAXED);
    if (!__atomic_load_n(&s.armed, __ATOMIC_ACQUIRE) || !pthread_equal(s.owner, pthread_self()))
        return false;
    int n = __atomic_add_fetch(&s.seen, 1, __ATOMIC_RELAXED);
    if (s.repeat == Repeat::Once ? n != s.nth : n < s.nth)
        return false;
    __atomic_fetch_add(&s.failures, 1, __ATOMIC_RELAXED);
    errno = s.err;
    return true;
}
} // namespace detail

const char *call_name(Call call) {
    return kNames[static_cast<std::size_t>(call)];
}

int calls(Call call) {
    return __atomic_load_n(&slot(call).total, __ATOMIC_RELAXED);
}

Inject::Inject(Call call, int nth, Repeat repeat, int err) : call_(call) {
    Slot &s = slot(call);
    EXPECT_FALSE(s.armed) << call_name(call) << " is already made to fail";
    s.nth = nth;
    s.repeat = repeat;
    s.err = err;
    s.seen = 0;
    s.failures = 0;
    s.owner = pthread_self();
    __atomic_store_n(&s.armed, true, __ATOMIC_RELEASE);
}

Inject::~Inject() {
    __atomic_store_n(&slot(call_).armed, false, __ATOMIC_RELEASE);
}

int Inject::failures() const {
    return __atomic_load_n(&slot(call_).failures, __ATOMIC_RELAXED);
}

ShortReads::ShortReads(std::size_t cap) {
    g_read_cap = cap;
}
ShortReads::~ShortReads() {
    g_read_cap = 0;
}

void watch_tcsetattr(TcsetattrWatch watch) {
    g_tcsetattr_watch = watch;
}

} // namespace vexotest

using vexotest::Call;
using vexotest::detail::fail_now;

// The allocator is the one call not found through dlsym, which itself
// allocates: the C library's entry points are called directly, or the
// sanitizer's where one is linked in (found through weak references).
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__interceptor_malloc(std::size_t) __attribute__((weak));
void *__interceptor_calloc(std::size_t, std::size_t) __attribute__((weak));
void *__interceptor_realloc(void *, std::size_t) __attribute__((weak));

VEXO_UNINSTRUMENTED void *malloc(std::size_t n) {
    if (fail_now(Call::Allocation))
        return nullptr;
    return __interceptor_malloc ? __interceptor_malloc(n) : __libc_malloc(n);
}

VEXO_UNINSTRUMENTED void *calloc(std::size_t n, std::size_t m) {
    if (fail_now(Call::Allocation))
        return nullptr;
    return __interceptor_calloc ? __interceptor_calloc(n, m) : __libc_calloc(n, m);
}

VEXO_UNINSTRUMENTED void *realloc(void *p, std::size_t n) {
    // Counted in both rows, whichever of them is armed.
    bool as_realloc = fail_now(Call::Realloc);
    if (fail_now(Call::Allocation) || as_realloc)
        return nullptr;
    return __interceptor_realloc ? __interceptor_realloc(p, n) : __libc_realloc(p, n);
}

// The library is built with 64-bit file offsets, so its opens are these two.
// stdio's own opens (fopen, mkstemp) stay inside the C library.
int open64(const char *path, int flags, ...) {
    static auto real = vexotest::next_definition<int (*)(const char *, int, ...)>("open64");
    va_list ap;
    va_start(ap, flags);
    mode_t mode = vexotest::mode_arg(flags, ap);
    va_end(ap);
    return fail_now(Call::Open) ? -1 : real(path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...) {
    static auto real = vexotest::next_definition<int (*)(int, const char *, int, ...)>("openat64");
    va_list ap;
    va_start(ap, flags);
    mode_t mode = vexotest::mode_arg(flags, ap);
    va_end(ap);
    return fail_now(Call::Open) ? -1 : real(dirfd, path, flags, mode);
}

ssize_t read(int fd, void *buf, size_t count) {
    static auto real = vexotest::next_definition<ssize_t (*)(int, void *, size_t)>("read");
    if (fail_now(Call::Read))
        return -1;
    std::size_t cap = vexotest::g_read_cap;
    return real(fd, buf, cap && count > cap ? cap : count);
}

ssize_t write(int fd, const void *buf, size_t count) {
    static auto real = vexotest::next_definition<ssize_t (*)(int, const void *, size_t)>("write");
    return fail_now(Call::Write) ? -1 : real(fd, buf, count);
}

int fsync(int fd) {
    static auto real = vexotest::next_definition<int (*)(int)>("fsync");
    return fail_now(Call::Fsync) ? -1 : real(fd);
}

int fchown(int fd, uid_t uid, gid_t gid) {
    static auto real = vexotest::next_definition<int (*)(int, uid_t, gid_t)>("fchown");
    return fail_now(Call::Fchown) ? -1 : real(fd, uid, gid);
}

int fchmod(int fd, mode_t mode) {
    static auto real = vexotest::next_definition<int (*)(int, mode_t)>("fchmod");
    return fail_now(Call::Fchmod) ? -1 : real(fd, mode);
}

int rename(const char *from, const char *to) {
    static auto real = vexotest::next_definition<int (*)(const char *, const char *)>("rename");
    return fail_now(Call::Rename) ? -1 : real(from, to);
}

// The writers rename relative to the target's directory.
int renameat(int fromfd, const char *from, int tofd, const char *to) {
    static auto real =
        vexotest::next_definition<int (*)(int, const char *, int, const char *)>("renameat");
    return fail_now(Call::Rename) ? -1 : real(fromfd, from, tofd, to);
}

int tcsetattr(int fd, int action, const struct termios *tio) {
    static auto real =
        vexotest::next_definition<int (*)(int, int, const struct termios *)>("tcsetattr");
    if (vexotest::TcsetattrWatch watch = vexotest::g_tcsetattr_watch)
        watch(fd, action, tio);
    return fail_now(Call::Tcsetattr) ? -1 : real(fd, action, tio);
}
}
