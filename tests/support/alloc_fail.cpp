#include "support/alloc_fail.hpp"

#include <cerrno>
#include <cstddef>

// malloc, calloc and realloc of this program take the place of the C
// library's for every caller (the library's included) and pass each call on
// to the real allocator: the sanitizer's where one is linked in (its entry
// points are found through weak references), else the C library's.
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__interceptor_malloc(std::size_t) __attribute__((weak));
void *__interceptor_calloc(std::size_t, std::size_t) __attribute__((weak));
void *__interceptor_realloc(void *, std::size_t) __attribute__((weak));
}

namespace {
// Calls left before the one that fails; 0 when disarmed.
int g_countdown = 0;
bool g_fired = false;

bool fail_now() {
    if (g_countdown <= 0 || --g_countdown > 0)
        return false;
    g_fired = true;
    errno = ENOMEM;
    return true;
}
} // namespace

extern "C" {
void *malloc(std::size_t n) {
    if (fail_now())
        return nullptr;
    return __interceptor_malloc ? __interceptor_malloc(n) : __libc_malloc(n);
}
void *calloc(std::size_t n, std::size_t m) {
    if (fail_now())
        return nullptr;
    return __interceptor_calloc ? __interceptor_calloc(n, m) : __libc_calloc(n, m);
}
void *realloc(void *p, std::size_t n) {
    if (fail_now())
        return nullptr;
    return __interceptor_realloc ? __interceptor_realloc(p, n) : __libc_realloc(p, n);
}
}

namespace vexotest {

FailAlloc::FailAlloc(int nth) {
    g_fired = false;
    g_countdown = nth;
}
FailAlloc::~FailAlloc() {
    g_countdown = 0;
}
bool FailAlloc::fired() const {
    return g_fired;
}

} // namespace vexotest
